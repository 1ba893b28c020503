#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "engine/base/Messages.h"
#include "tests/integration/download/OstrelProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

class DownloadRunTest : public ::testing::Test {
protected:
    DownloadRunTest() { std::filesystem::create_symlink(OSTREL_BUILTINS, home_.file("builtins.qpf")); }

    // Ports.ini with COM1, COM2, ... leading to the given targets.
    void MapPorts(const std::vector<std::string>& targets) {
        std::string map = "[Ports]\n";
        for (std::size_t i = 0; i < targets.size(); ++i) map += "COM" + std::to_string(i + 1) + "=" + targets[i] + "\n";
        home_.write("Ports.ini", map);
    }

    test::OstrelProcess Start(std::vector<std::string> args) {
        args.insert(args.begin(), {"-Console", "-NoBanner"});
        return test::OstrelProcess(home_.path().string(), args);
    }

    std::string Home(const std::string& name) const { return home_.file(name); }

    test::TempDir home_{"download-home"};
};

TEST_F(DownloadRunTest, WithoutTheBuiltinArchiveEveryStartIsRefused) {
    std::filesystem::remove(Home("builtins.qpf"));
    auto single = Start({"-AutoStart", "-NoWarnings", "-COM", "COM1"});
    EXPECT_EQ(single.finish(), 0);
    EXPECT_NE(single.errors().find(MessageOf(5)), std::string::npos) << single.errors();
    EXPECT_FALSE(std::filesystem::exists(Home("Dwl.trc")));  // only "-C" runs write result files

    auto simultaneous = Start({"-C", "3"});
    EXPECT_EQ(simultaneous.finish(), 0);
    EXPECT_EQ(test::TempDir::read(Home("Dwl.trc")), "Exit Code: 0");
    EXPECT_EQ(test::TempDir::read(Home("Exit.trc")), "0");
}

TEST_F(DownloadRunTest, AMissingUploadDirectoryRefusesEvenADownload) {
    home_.write("Ostrel.ini", "[Advanced]\nUpload=1\nUpload File Directory=" + Home("gone") + "\n");
    auto run = Start({"-AutoStart", "-NoWarnings", "-COM", "COM1"});
    EXPECT_EQ(run.finish(), 0);
    EXPECT_NE(run.errors().find(MessageOf(7)), std::string::npos) << run.errors();
}

TEST_F(DownloadRunTest, EverySimultaneousPortReportsItsOwnResult) {
    MapPorts({Home("no-tty-1"), Home("no-tty-2"), Home("no-tty-3")});
    auto run = Start({"-C", "3"});
    EXPECT_EQ(run.finish(), 0);
    for (const char* line : {"[ERR 000014@01] ", "[ERR 000014@02] ", "[ERR 000014@03] "})
        EXPECT_NE(run.errors().find(line), std::string::npos) << line << "\n" << run.errors();
    EXPECT_EQ(test::TempDir::read(Home("Dwl.trc")), "Exit Code: 0");
}

TEST_F(DownloadRunTest, AnInterruptAbortsTheJobAndFreesThePort) {
    test::SimProcess sim;
    MapPorts({sim.url(0)});
    for (int round = 0; round < 2; ++round) {
        auto run = Start({"-AutoStart", "-NoWarnings", "-COM", "COM1"});
        // The job holds the port once it asks the module to boot.
        ASSERT_TRUE(run.waitFor("autodetection")) << run.errors();
        run.signal(SIGINT);
        EXPECT_EQ(run.finish(), 0);
        EXPECT_NE(run.errors().find("[ERR 000001@01] " + MessageOf(1)), std::string::npos) << run.errors();
    }
}

}  // namespace
}  // namespace ostrel
