// Header, usage text, the result file and the view address.
#include "cli/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "submit/build_settings.h"

namespace zephyrant {
namespace {

std::string fileText(const std::string& name) {
    std::ifstream file(name.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void replaceAll(std::string* text, const std::string& from, const std::string& to) {
    for (std::size_t at = text->find(from); at != std::string::npos; at = text->find(from, at)) {
        text->replace(at, from.size(), to);
        at += to.size();
    }
}

// The expected text names the build's result host and web address by placeholders.
std::string expectedUsage() {
    std::string text = fileText(ZEPHYRANT_SOURCE_DIR "/tests/cli/expected_usage.txt");
    replaceAll(&text, "@RESULT_HOST@", g_resultHost);
    replaceAll(&text, "@WEB_ADDRESS@", g_webAddress);
    return text;
}

// The same text the command-line test expects from "zephyrant -h".
TEST(ProgramTest, HeaderAndUsageText) {
    std::ostringstream out;
    writeStandardHeader(out);
    writeUsageText(out);
    out << "\n";
    EXPECT_EQ(expectedUsage(), out.str());
    EXPECT_STREQ("zephyrant", getprogname());
}

TEST(ProgramTest, ResultFileHoldsTheTextAndALineBreak) {
    char name[] = "/tmp/zephyrant_result_XXXXXX";
    const int descriptor = mkstemp(name);
    ASSERT_NE(-1, descriptor);
    close(descriptor);
    EXPECT_TRUE(writeResultFile(name, "<zephyrant />"));
    EXPECT_EQ("<zephyrant />\n", fileText(name));
    unlink(name);
}

// A file that cannot be opened and a write that fails after opening get the same message.
TEST(ProgramTest, FailedWritesAreReported) {
    for (const char* name : {"/nonexistent-directory/out.xml", "/tmp", "/dev/full"}) {
        if (std::string(name) == "/dev/full" && access(name, W_OK) != 0) continue;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writeResultFile(name, std::string(100000, 'x'))) << name;
        EXPECT_EQ(std::string("zephyrant: cannot write to file \"") + name + "\".\n",
                  testing::internal::GetCapturedStderr());
    }
}

}  // namespace
}  // namespace zephyrant
