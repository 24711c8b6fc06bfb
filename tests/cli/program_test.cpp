// Header, usage text, the result file and the view address.
#include "cli/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace zephyrant {
namespace {

std::string fileText(const std::string& name) {
    std::ifstream file(name.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The same text the command-line test expects from "zephyrant -h".
TEST(ProgramTest, HeaderAndUsageText) {
    std::ostringstream out;
    writeStandardHeader(out);
    writeUsageText(out);
    out << "\n";
    EXPECT_EQ(fileText(ZEPHYRANT_SOURCE_DIR "/tests/cli/expected_usage.txt"), out.str());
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

TEST(ProgramTest, ViewAddress) {
    EXPECT_EQ("http://results.zephyrant.org/zephyrant2/view?id=4711", viewAddress(4711));
}

}  // namespace
}  // namespace zephyrant
