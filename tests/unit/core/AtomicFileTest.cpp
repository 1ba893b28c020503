#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/AtomicFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// The names in the directory: a write must leave no temporary file behind.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFile, ReplacesTheFileAndKeepsItsPermissions) {
    test::TempDir dir("atomic");
    const std::string path = dir.write("a.ini", "old content that is longer than the new");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(test::TempDir::read(path), "new");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.ini"});

    ASSERT_TRUE(WriteFileAtomically(dir.file("fresh.ini"), ""));  // a new, empty file
    EXPECT_TRUE(fs::is_regular_file(dir.file("fresh.ini")));
}

TEST(AtomicFile, ALinkKeepsPointingAtTheReplacedFile) {
    test::TempDir dir("atomic");
    const std::string real = dir.write("real.ini", "old");
    fs::create_symlink(real, dir.file("link.ini"));
    ASSERT_TRUE(WriteFileAtomically(dir.file("link.ini"), "new"));
    // Renaming a new file onto the link's own path would replace the link and leave real.ini old.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.ini")));
    EXPECT_EQ(test::TempDir::read(real), "new");
}

TEST(AtomicFile, AFailedWriteSaysWhyAndLeavesNothingBehind) {
    struct Case {
        const char* what;
        const char* path;
        const char* error;
    };
    for (const Case& c : {Case{"a directory in the way", "taken", "Is a directory"},
                          Case{"a missing directory", "missing/a.ini", "No such file or directory"}}) {
        test::TempDir dir("atomic");
        fs::create_directory(dir.file("taken"));
        dir.write("taken/keep", "kept");
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(dir.file(c.path), "new", &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"taken"}) << c.what;
        EXPECT_EQ(test::TempDir::read(dir.file("taken/keep")), "kept") << c.what;
    }
}

TEST(AtomicFile, AWriteIntoAFullDiskKeepsTheOldFile) {
    test::TempDir dir("atomic");
    const std::string path = dir.write("upload.bin", "the previous upload");
    {
        FileReplacement file(path);
        ASSERT_TRUE(file.IsOpen());
        const test::FileSizeLimit full(4096);
        EXPECT_FALSE(file.Write(std::string(8192, 'x')));
        EXPECT_EQ(file.Error(), "File too large");
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(test::TempDir::read(path), "the previous upload");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"upload.bin"});

    {
        FileReplacement dropped(path);  // never committed: an upload that failed on the line
        ASSERT_TRUE(dropped.Write("half"));
    }
    EXPECT_EQ(test::TempDir::read(path), "the previous upload");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"upload.bin"});
}

// What a killed writer left goes with the next replacement of the same
// file; the files of running processes and of other files stay.
TEST(AtomicFile, AReplacementRemovesTheTemporariesOfEndedWriters) {
    test::TempDir dir("atomic");
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string gone = std::to_string(ended);
    const std::string running = std::to_string(::getppid());
    for (const std::string& name :
         std::vector<std::string>{"a.ini.tmp" + gone + "-0", "a.ini.tmp" + gone + "-17", "a.ini.tmp" + running + "-0",
                                  "b.ini.tmp" + gone + "-0", "a.ini.tmp" + gone, "a.ini.tmpx-0", "a.ini.tmp-0"})
        dir.write(name, "left");
    ASSERT_TRUE(WriteFileAtomically(dir.file("a.ini"), "new"));
    std::vector<std::string> expected{"a.ini",       "a.ini.tmp" + gone, "a.ini.tmp" + running + "-0",
                                      "a.ini.tmp-0", "a.ini.tmpx-0",     "b.ini.tmp" + gone + "-0"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir.path()), expected);
}

}  // namespace
}  // namespace ostrel
