/*
 * Runs WriteFileAtomically on real files in a temporary directory. A success must replace the
 * content yet keep permissions and links, and a failure must return the system's error text and
 * leave the directory as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/AtomicFile.h"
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
    // Group read without access for others is not what a new file gets under the usual umask, so
    // the check below shows that the mode was carried over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    EXPECT_EQ(test::TempDir::read(path), "new");
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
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
    struct Case { const char* what; const char* path; const char* error; };
    for (const Case& c : {Case{"a directory in the way", "taken", "Is a directory"},
                          Case{"a missing directory", "missing/a.ini", "No such file or directory"}}) {
        test::TempDir dir("atomic");
        // Both cases create this directory, so the expected listing is the same. The file inside
        // shows that a failed write does not empty it.
        fs::create_directory(dir.file("taken"));
        dir.write("taken/keep", "kept");
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(dir.file(c.path), "new", &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"taken"}) << c.what;
        EXPECT_EQ(test::TempDir::read(dir.file("taken/keep")), "kept") << c.what;
    }
}

}  // namespace
}  // namespace ostrel
