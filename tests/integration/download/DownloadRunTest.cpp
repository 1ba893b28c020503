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

    // Modules whose boot ROM takes the downloader of the builtin archive and
    // write their flash image into the output directory; `perModule` adds
    // options to single modules.
    std::vector<std::string> Modules(std::size_t count, const std::vector<std::vector<std::string>>& perModule = {}) {
        std::vector<std::string> args{"--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8",
                                      "--builtins", OSTREL_BUILTINS,
                                      "--flash-size", "256K", "--output-dir", out_.path().string()};
        for (std::size_t i = 0; i < count; ++i) {
            args.push_back("--module");
            if (i < perModule.size()) args.insert(args.end(), perModule[i].begin(), perModule[i].end());
        }
        return args;
    }
    static std::vector<std::string> Urls(const test::SimProcess& sim) {
        std::vector<std::string> urls;
        for (std::size_t i = 0; i < sim.ports().size(); ++i) urls.push_back(sim.url(i));
        return urls;
    }

    // The sample binary package: its image goes to 0x10000 of an erased flash.
    static std::string ExpectedFlash(std::size_t flashSize) {
        std::string flash(flashSize, '\xFF');
        const std::string image = test::TempDir::read(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb").substr(128);
        flash.replace(0x10000, image.size(), image);
        return flash;
    }
    std::string Output(const std::string& name) const { return test::TempDir::read(out_.file(name)); }

    test::TempDir home_{"download-home"};
    test::TempDir out_{"download-out"};
};

const std::string kSampleArgs[] = {"-PATH", OSTREL_SAMPLE_DIR, "-BIN", "sample.qpb"};

TEST_F(DownloadRunTest, TheDefaultPackageWritesTheImageAfterErasing) {
    test::SimProcess sim(Modules(1));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1", "-EraseObj"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_NE(run.errors().find("[ERR 000000@01] Process successful ("), std::string::npos) << run.errors();
    sim.stop();
    EXPECT_TRUE(Output("module0.flash.bin") == ExpectedFlash(256 * 1024));
    const std::string commands = Output("module0.commands.txt");
    EXPECT_LT(commands.find("10 ERASE_OBJ"), commands.find("stream 65536 bytes to flash at 0x00010000")) << commands;
}

TEST_F(DownloadRunTest, ASimultaneousRunMarksEverySuccessfulPort) {
    test::SimProcess sim(Modules(4, {{}, {}, {"--reply", "0x31=fail"}, {}}));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-C", "4"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(test::TempDir::read(Home("Dwl.trc")), "Exit Code: b") << run.errors();
    EXPECT_EQ(test::TempDir::read(Home("Exit.trc")), "b");
    // The line's first four digits are the package line that failed.
    EXPECT_NE(run.errors().find("A1@03] " + MessageOf(161)), std::string::npos) << run.errors();
    sim.stop();
    EXPECT_TRUE(Output("module3.flash.bin") == ExpectedFlash(256 * 1024));
}

TEST_F(DownloadRunTest, AnAbortInTheMiddleOfAStreamEndsWithOneAndFreesThePort) {
    test::SimProcess sim(Modules(1, {{"--slow-flash", "4:25"}}));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto aborted = Start(args);
    ASSERT_TRUE(aborted.waitFor("Downloading binary file")) << aborted.errors();
    aborted.signal(SIGINT);
    EXPECT_EQ(aborted.finish(), 0);
    EXPECT_NE(aborted.errors().find("01@01] " + MessageOf(1)), std::string::npos) << aborted.errors();
    // The port is free again: the next run opens it and talks to the module.
    auto again = Start(args);
    ASSERT_TRUE(again.waitFor("autodetection")) << again.errors();
    again.signal(SIGINT);
    EXPECT_EQ(again.finish(), 0);
    EXPECT_EQ(again.errors().find("[ERR 000014@01]"), std::string::npos) << again.errors();
}

TEST_F(DownloadRunTest, AModuleThatStopsAnsweringEndsWithATimeout) {
    test::SimProcess sim(Modules(1, {{"--fault", "dead@data=3"}}));
    MapPorts(Urls(sim));
    std::vector<std::string> args{"-AutoStart", "-NoWarnings", "-COM", "COM1"};
    args.insert(args.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
    auto run = Start(args);
    EXPECT_EQ(run.finish(), 0);
    EXPECT_NE(run.errors().find("8C@01] " + MessageOf(140)), std::string::npos) << run.errors();
}

// An upload leaves the module in its uploader, so each case starts with a
// fresh module that first takes the sample (the download ends with a reset).
TEST_F(DownloadRunTest, UploadsReadTheFlashOrARegionAndRefuseARegionPastIt) {
    const std::string flash = ExpectedFlash(256 * 1024);
    const std::string common =
        "[Advanced]\nUpload=1\nUpload File Directory=" + Home("") + "\nUpload File Name=up.bin\n";
    struct Case { const char* what; std::string settings; std::string expected; ErrorCode code; };
    for (const Case& c : std::vector<Case>{
             {"whole", common + "Upload Whole=1\n", flash, 0},
             {"region", common + "Upload Whole=0\nUpload Start Address=0x10010\nUpload Size=0x3000\n",
              flash.substr(0x10010, 0x3000), 0},
             {"past the flash", common + "Upload Whole=0\nUpload Start Address=0x3F000\nUpload Size=0x2000\n", "",
              190}}) {
        test::SimProcess sim(Modules(1));
        MapPorts(Urls(sim));
        std::filesystem::remove(Home("Ostrel.ini"));
        std::vector<std::string> download{"-AutoStart", "-NoWarnings", "-COM", "COM1"};
        download.insert(download.end(), std::begin(kSampleArgs), std::end(kSampleArgs));
        ASSERT_EQ(Start(download).finish(), 0);

        home_.write("Ostrel.ini", c.settings);
        auto run = Start({"-AutoStart", "-NoWarnings", "-COM", "COM1", "-r", "115200"});
        EXPECT_EQ(run.finish(), 0);
        char line[32];
        std::snprintf(line, sizeof line, "[ERR 0000%02X@01]", static_cast<unsigned>(c.code));
        EXPECT_NE(run.errors().find(line), std::string::npos) << c.what << "\n" << run.errors();
        EXPECT_TRUE(test::TempDir::read(Home("up.bin")) == c.expected) << c.what;
    }
}

}  // namespace
}  // namespace ostrel
