/*
 * Builds the Debian package from the build tree, unpacks it into a temporary directory and runs
 * the unpacked program against a simulated module. The order matters: the simulator has to run
 * before the port map can name its URL, and the map and the environment have to be ready before
 * the program starts. Afterwards the results must be in the configuration directory and the
 * program's own directories unchanged.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "tests/support/OstrelProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

// Runs a command of the system and returns its exit status.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST(PackageInstallTest, TheUnpackedPackageDownloadsFromItsOwnDataAndWritesOnlyConfig) {
    const test::TempDir scratch("package");
    const std::string debs = scratch.file("debs");
    ASSERT_EQ(Shell("cd " OSTREL_BUILD_DIR " && cpack -G DEB -B " + debs), 0);
    std::string deb;
    // The full file name is not known beforehand, so the package is found by its extension.
    for (const auto& entry : fs::directory_iterator(debs))
        if (entry.path().extension() == ".deb") deb = entry.path().string();
    ASSERT_FALSE(deb.empty());
    EXPECT_NE(fs::path(deb).filename().string().find("ostrel_"), std::string::npos);
    // The status of a pipeline is that of grep, 0 on a match; a longer package name that begins
    // with libqt6core6 matches too.
    EXPECT_EQ(Shell("dpkg-deb -f " + deb + " Depends | grep -q libqt6core6"), 0) << "dependencies declared";

    const std::string root = scratch.file("root");
    // Only extracts the files: no installation scripts run and no root rights are needed.
    ASSERT_EQ(Shell("dpkg -x " + deb + " " + root), 0);
    for (const char* file : {"usr/bin/ostrel", "usr/bin/ostrel-sim", "usr/share/ostrel/builtins.qpf",
                             "usr/share/man/man1/ostrel.1", "usr/share/man/man1/ostrel-sim.1",
                             "usr/share/dbus-1/services/ostrel.application.service",
                             "usr/share/applications/ostrel.desktop", "usr/share/doc/ostrel/README.Debian"})
        EXPECT_TRUE(fs::exists(fs::path(root) / file)) << file;

    // The installed program finds its port map in $XDG_CONFIG_HOME/ostrel.
    const std::string config = scratch.file("config");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    test::SimProcess sim({"--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8", "--builtins",
                          OSTREL_BUILTINS, "--flash-size", "256K", "--module"});
    fs::create_directories(config + "/ostrel");
    scratch.write("config/ostrel/Ports.ini", "[Ports]\nCOM1=" + sim.url(0) + "\n");
    // A directory's time changes when an entry is added, removed or renamed, so comparing it after
    // the run reveals new files beside the program.
    const fs::file_time_type binTime = fs::last_write_time(root + "/usr/bin");
    // COM1 leads to the simulator only through the Ports.ini written above, so success also shows
    // that the map was found.
    test::OstrelProcess run("",
                            {"-NoBanner", "-NoWarnings", "-COM", "COM1", "-PATH", root + "/usr/share/ostrel/sample",
                             "-BIN", "sample.qpk", "-AutoStart", "-C", "1"},
                            root + "/usr/bin/ostrel");
    EXPECT_EQ(run.finish(), 0) << run.errors();
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_NE(run.errors().find("Process successful"), std::string::npos) << run.errors();
    // The result files of the -C run went to the configuration directory.
    EXPECT_EQ(test::TempDir::read(config + "/ostrel/Exit.trc"), "1");
    EXPECT_EQ(fs::last_write_time(root + "/usr/bin"), binTime) << "nothing written beside the program";
    EXPECT_FALSE(fs::exists(root + "/usr/share/ostrel/Ostrel.ini"));
}

}  // namespace
}  // namespace ostrel
