/*
 * Calls the packer with argument lists and checks its exit code, its error text and the archive on
 * disk. Successful output is read back through the archive reader and also searched as raw bytes,
 * which shows whether a member was stored or deflated.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "package/archive/Sources.h"
#include "package/archive/pack/QpfPack.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

using test::TempDir;

TEST(QpfPack, PacksListedAndNamedFilesStoredOrDeflated) {
    TempDir dir("pack");
    // A run of 4000 equal letters shrinks under deflate, so it appears whole in the archive only
    // when stored.
    const std::string repeated(4000, 'r');
    std::filesystem::create_directory(dir.file("src"));
    const std::string plugin = dir.write("src/nand.plg", "plugin " + repeated);
    const std::string loader = dir.write("dwlder_kite.bin", "loader " + repeated);
    // A mode applies to the entries after it, so the loader is stored. Comments and blank lines
    // are skipped.
    const std::string list = dir.write("list.txt", "# builtin files\n\n--store\n" + loader + "\n--deflate\n");
    const std::string output = dir.file("builtins.qpf");
    std::ostringstream err;

    // The first plain argument is the output. "name=path" sets the member name; a bare path uses
    // its last part.
    ASSERT_EQ(QpfPack({"--list", list, output, "nand_wren2.plg=" + plugin}, err), 0) << err.str();

    EXPECT_EQ(ReadAll(*OpenArchiveMember(output, "dwlder_kite.bin")), "loader " + repeated);
    EXPECT_EQ(ReadAll(*OpenArchiveMember(output, "nand_wren2.plg")), "plugin " + repeated);
    const std::string archive = TempDir::read(output);
    EXPECT_NE(archive.find("loader " + repeated), std::string::npos) << "stored";
    EXPECT_EQ(archive.find("plugin " + repeated), std::string::npos) << "deflated";
}

TEST(QpfPack, RefusesBadInputAndLeavesNoArchive) {
    TempDir dir("pack");
    const std::string a = dir.write("a.bin", "a");
    std::filesystem::create_directory(dir.file("sub"));
    // Lies in its own directory so that it can exist beside a.bin where file names ignore case. As
    // members the two names collide.
    const std::string upper = dir.write("sub/A.BIN", "A");
    const std::string output = dir.file("out.qpf");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // Code 2 means a command line or list that cannot be used, code 1 a failure with the files or
    // the archive.
    const Case cases[] = {
        {{}, 2, "usage: qpf-pack"},
        {{output, "--fast", a}, 2, "unknown option --fast"},
        {{output, a, "--list"}, 2, "--list needs a file"},
        {{"--list", dir.file("none.txt"), output}, 2, "cannot read the list"},
        {{output, dir.file("none.bin")}, 1, "cannot read " + dir.file("none.bin")},
        {{output, dir.path().string()}, 1, "cannot read "},
        {{output, a, upper}, 1, "the member A.BIN is named twice"},
        {{output, "=" + a}, 1, "no member name"},
        {{dir.file("no/such/dir/out.qpf"), a}, 1, "Cannot write archive"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(QpfPack(c.arguments, err), c.exitCode) << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // Checked after each case, since they share this path and a leftover would hide which one
        // made it.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

}  // namespace
}  // namespace ostrel
