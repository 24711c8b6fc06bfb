// Reading a saved document under a bound, and replacing result files only once written whole.
#include "cli/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace zephyrant {
namespace {

class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the six X's in place, so the pattern has to be a writable array; the
        // folder then takes the completed name.
        char pattern[] = "/tmp/zephyrant-files-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override {
        // Only the entries that names() lists are unlinked before rmdir, which succeeds only once
        // the folder is empty.
        for (const std::string& name : names()) ::unlink((folder + "/" + name).c_str());
        ::rmdir(folder.c_str());
    }
    std::set<std::string> names() const {
        std::set<std::string> found;
        DIR* dir = ::opendir(folder.c_str());
        // A failed opendir gives an empty set rather than a crash, and skipping "." and ".." lets
        // an empty folder compare equal to an empty set.
        for (dirent* entry = dir ? ::readdir(dir) : nullptr; entry; entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") found.insert(name);
        }
        if (dir) ::closedir(dir);
        return found;
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // whole before the next call reads it.
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    std::string folder;
};

TEST_F(FilesTest, CheckingWritabilityChangesNothing) {
    std::string error;
    // A path that does not yet exist passes as long as its folder exists, and the empty listing
    // shows that the check leaves no probe file behind.
    EXPECT_TRUE(canReplaceFile(folder + "/new.xml", &error)) << error;
    EXPECT_TRUE(names().empty());
    write("old.xml", "earlier");
    EXPECT_TRUE(canReplaceFile(folder + "/old.xml", &error)) << error;
    EXPECT_EQ("earlier", read("old.xml"));
    EXPECT_EQ(std::set<std::string>{"old.xml"}, names());
    // A directory and a path inside a missing folder are both refused.
    EXPECT_FALSE(canReplaceFile(folder, &error));
    EXPECT_FALSE(canReplaceFile(folder + "/missing/new.xml", &error));
}

TEST_F(FilesTest, ReplacingLeavesOnlyTheNewFile) {
    write("out.xml", "earlier");
    std::string error;
    ASSERT_TRUE(replaceFile(folder + "/out.xml", "new text\n", &error)) << error;
    EXPECT_EQ("new text\n", read("out.xml"));
    // Only out.xml remains, so no temporary file from the replacement is left in the folder.
    EXPECT_EQ(std::set<std::string>{"out.xml"}, names());
    struct stat status;
    ASSERT_EQ(0, ::stat((folder + "/out.xml").c_str(), &status));
    // umask can only be read by setting it, so it is set to 0 and put back at once; with a mask of
    // 022 the expected mode is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(0666 & ~mask, status.st_mode & 0777);
    EXPECT_FALSE(replaceFile(folder + "/missing/out.xml", "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FilesTest, SavedDocumentsAreReadUpToTheBound) {
    std::string text;
    write("small.xml", "<zephyrant />");
    EXPECT_TRUE(readSavedDocument(folder + "/small.xml", &text));
    EXPECT_EQ("<zephyrant />", text);
    // Exactly kMaxSavedDocumentBytes is accepted, one byte more is refused, and the refusal leaves
    // the text empty.
    write("limit.xml", std::string(kMaxSavedDocumentBytes, ' '));
    EXPECT_TRUE(readSavedDocument(folder + "/limit.xml", &text));
    EXPECT_EQ(kMaxSavedDocumentBytes, text.size());
    write("over.xml", std::string(kMaxSavedDocumentBytes + 1, ' '));
    EXPECT_FALSE(readSavedDocument(folder + "/over.xml", &text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(readSavedDocument(folder, &text));
    // /dev/zero never ends, so this read must stop at the bound and fail rather than grow without
    // limit.
    EXPECT_FALSE(readSavedDocument("/dev/zero", &text));
    EXPECT_FALSE(readSavedDocument(folder + "/missing.xml", &text));
}

}  // namespace
}  // namespace zephyrant
