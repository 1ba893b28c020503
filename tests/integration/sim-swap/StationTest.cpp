// Station mode of the real ostrel program against a simulator that swaps
// modules: each port flashes one module after another, waits for the next
// one as long as the line stays without a module, and journals every job
// with its position in the port's count.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>

#include "journal/Journal.h"
#include "tests/integration/sim-swap/ClockFollower.h"
#include "tests/support/OstrelProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {
namespace {

using namespace std::chrono;

constexpr std::size_t kFlashSize = 256 * 1024;
constexpr const char* kWaiting = "Waiting for a module";
constexpr const char* kSuccess = "Process successful";

class StationTest : public ::testing::Test {
protected:
    StationTest() { std::filesystem::create_symlink(OSTREL_BUILTINS, home_.file("builtins.qpf")); }

    // A simulator of `modules` slots whose module leaves after `gapMs` of its
    // clock, each slot mapped to COM1, COM2, ...
    SimProcess& Line(int modules, std::uint32_t gapMs, std::vector<std::string> more = {}) {
        sim_.reset();
        std::filesystem::remove_all(out_.path());
        std::filesystem::create_directories(out_.path());
        more.insert(more.begin(),
                    {"--stepped-clock", "--swap", std::to_string(gapMs), "--count", std::to_string(modules),
                     "--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8", "--builtins",
                     OSTREL_BUILTINS, "--flash-size", "256K", "--output-dir", out_.path().string()});
        sim_.emplace(more);
        std::string ports = "[Ports]\n";
        for (int i = 0; i < modules; ++i) ports += "COM" + std::to_string(i + 1) + "=" + sim_->url(i) + "\n";
        home_.write("Ports.ini", ports);
        return *sim_;
    }

    std::unique_ptr<OstrelProcess> Station(std::vector<std::string> arguments, bool withInput = false) {
        std::vector<std::string> all{"-Console", "-NoBanner",  "-NoWarnings", "-PATH",  OSTREL_SAMPLE_DIR,
                                     "-BIN",     "sample.qpb", "-Journal",    Journal()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return std::make_unique<OstrelProcess>(home_.path().string(), all, OSTREL_PROGRAM, std::string(), withInput);
    }

    std::string Journal() const { return home_.file("journal.sqlite"); }
    std::vector<JournalRow> Rows() const { return Journal::OpenForReading(Journal())->Read(); }

    // Every module comes erased: what it holds afterwards is the image alone.
    static std::string Flashed() {
        const std::string image = TempDir::read(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb").substr(128);
        std::string flash(kFlashSize, '\xFF');
        return flash.replace(0x10000, image.size(), image);
    }

    TempDir home_{"station-home"};
    TempDir out_{"station-out"};
    std::optional<SimProcess> sim_;
};

TEST_F(StationTest, EachPortFlashesItsModulesOneAfterAnotherAndJournalsTheirPositions) {
    struct Case {
        std::vector<std::string> ports;
        int modules;
    };
    for (const Case& c : {Case{{"-COM", "COM1"}, 1}, Case{{"-C", "2"}, 2}}) {
        SCOPED_TRACE(c.ports[0]);
        std::filesystem::remove(Journal());
        SimProcess& sim = Line(c.modules, 300);
        std::vector<std::string> arguments = c.ports;
        arguments.insert(arguments.end(), {"-Station", "3"});
        int status = -1;
        std::string errors;
        {
            ClockFollower clock(sim);
            auto run = Station(arguments);
            status = run->finish();
            errors = run->errors();
        }
        EXPECT_EQ(status, 0) << errors;
        EXPECT_EQ(sim.stop(), 0);
        std::map<std::string, std::vector<std::int64_t>> indexes;
        for (const JournalRow& row : Rows()) {
            EXPECT_EQ(row.code, 0) << row.resultLine;
            EXPECT_EQ(row.origin, "station");
            indexes[row.port].push_back(row.stationIndex.value_or(0));
        }
        for (int i = 0; i < c.modules; ++i) {
            const std::string port = "COM" + std::to_string(i + 1);
            EXPECT_EQ(indexes[port], (std::vector<std::int64_t>{1, 2, 3})) << port;
            EXPECT_NE(errors.find(port + ": 3 flashed, 0 failed"), std::string::npos) << errors;
            for (int k = 0; k < 3; ++k) {
                const std::string name = "module" + std::to_string(i) + "-" + std::to_string(k) + ".flash.bin";
                EXPECT_TRUE(TempDir::read(out_.file(name)) == Flashed()) << name;
            }
        }
    }
}

// The gap between two modules lasts as long as the test says: the job that
// waits for the next module keeps retrying on one connection and flashes
// nothing until a module is there. The gap counts from that connection, a
// moment before the test stops the clock follower: the test holds the clock
// half a gap short of it, then moves it through.
TEST_F(StationTest, TheNextModuleWaitsUntilOneIsThere) {
    constexpr std::uint32_t kGapMs = 600000;
    SimProcess& sim = Line(1, kGapMs);
    std::optional<ClockFollower> clock(std::in_place, sim);
    auto run = Station({"-COM", "COM1", "-Station", "2"});
    ASSERT_TRUE(run->waitFor(kSuccess)) << run->errors();
    ASSERT_TRUE(run->waitFor(kWaiting, seconds(30), 2)) << run->errors();
    clock.reset();
    sim.advanceClock(milliseconds(kGapMs / 2));
    // However long the wake-up goes on meanwhile, the line has no module.
    const int installs = run->count("Installing the downloader");
    EXPECT_FALSE(run->waitFor("Installing the downloader", seconds(1), installs + 1));
    EXPECT_EQ(Rows().size(), 1u);
    sim.advanceClock(milliseconds(kGapMs));
    clock.emplace(sim);
    EXPECT_EQ(run->finish(), 0) << run->errors();
    clock.reset();
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_TRUE(TempDir::read(out_.file("module0-1.flash.bin")) == Flashed());
}

// On a line without DSR the flashed module's job waits for its operator;
// with stdin at its end (no terminal, no lines) no word ever comes, so the
// next module is not flashed until the run is stopped.
TEST_F(StationTest, ALineWithoutDsrWaitsForItsOperator) {
    SimProcess& sim = Line(1, 300, {"--no-dsr"});
    std::optional<ClockFollower> clock(std::in_place, sim);
    auto run = Station({"-COM", "COM1", "-Station", "2"});
    ASSERT_TRUE(run->waitFor("Take the module out, then press Enter")) << run->errors();
    EXPECT_FALSE(run->waitFor("Installing the downloader", seconds(2), 2));
    run->signal(SIGINT);
    EXPECT_EQ(run->finish(), 130) << run->errors();
    clock.reset();
    EXPECT_NE(run->errors().find("COM1: 1 flashed, 0 failed"), std::string::npos) << run->errors();
    EXPECT_EQ(Rows().size(), 1u);
}

// A line on stdin is the operator's word: the next module is flashed, and
// the run ends with its count.
TEST_F(StationTest, AnEnterOnStdinLetsALineWithoutDsrGoOn) {
    SimProcess& sim = Line(1, 300, {"--no-dsr"});
    std::optional<ClockFollower> clock(std::in_place, sim);
    auto run = Station({"-COM", "COM1", "-Station", "2"}, true);
    constexpr const char* kTakeOut = "Take the module out, then press Enter";
    ASSERT_TRUE(run->waitFor(kTakeOut)) << run->errors();
    ASSERT_TRUE(run->type("\n"));
    ASSERT_TRUE(run->waitFor(kTakeOut, seconds(60), 2)) << run->errors();
    ASSERT_TRUE(run->type("\n"));
    EXPECT_EQ(run->finish(), 0) << run->errors();
    clock.reset();
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_NE(run->errors().find("COM1: 2 flashed, 0 failed"), std::string::npos) << run->errors();
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_TRUE(TempDir::read(out_.file("module0-1.flash.bin")) == Flashed());
}

// Ctrl-C during the second module stops its job, which is journaled and
// counted as failed; no third module is waited for. The clock stands from
// the first module's departure on, and moves only through the gap: the
// second module then boots, and its session, which needs the module's
// time, stays in its middle for as long as the test likes.
TEST_F(StationTest, AnInterruptDuringTheSecondModuleEndsTheStation) {
    constexpr std::uint32_t kGapMs = 600000;
    SimProcess& sim = Line(1, kGapMs);
    std::optional<ClockFollower> clock(std::in_place, sim);
    auto run = Station({"-COM", "COM1", "-Station", "3"});
    ASSERT_TRUE(run->waitFor(kSuccess)) << run->errors();
    ASSERT_TRUE(run->waitFor(kWaiting, seconds(30), 2)) << run->errors();
    clock.reset();
    const int installs = run->count("Installing the downloader");
    sim.advanceClock(milliseconds(kGapMs));
    ASSERT_TRUE(run->waitFor("Installing the downloader", seconds(60), installs + 1)) << run->errors();
    run->signal(SIGINT);
    EXPECT_EQ(run->finish(), 130) << run->errors();
    EXPECT_NE(run->errors().find("COM1: 1 flashed, 1 failed"), std::string::npos) << run->errors();
    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, 0);
    EXPECT_NE(rows[1].code, 0);
    EXPECT_EQ(rows[1].stationIndex, 2);
}

// A line that breaks while the flashed module waits to be taken out has no
// module on it any more: that job keeps its success, and the port, which
// no longer opens, stops its count; the program ends as it should.
TEST_F(StationTest, ALineThatBreaksWhileTheModuleWaitsToBeTakenOutEndsThatWait) {
    sim_.emplace(std::vector<std::string>{"--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8",
                                          "--builtins", OSTREL_BUILTINS, "--flash-size", "256K", "--output-dir",
                                          out_.path().string()});
    home_.write("Ports.ini", "[Ports]\nCOM1=" + sim_->url() + "\n");
    auto run = Station({"-COM", "COM1", "-Station", "2"});
    ASSERT_TRUE(run->waitFor("Waiting for the module to be taken out")) << run->errors();
    sim_->stop();
    EXPECT_EQ(run->finish(), 1) << run->errors();
    EXPECT_NE(run->errors().find("COM1: 1 flashed, 1 failed"), std::string::npos) << run->errors();
    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, 0);
}

// A station waits without a limit only for its next module: the verify's
// read-back boots the module just flashed, and when that one is gone after
// its reset the verify fails as an ordinary job's does, rather than waiting
// for the next module and comparing that one.
TEST_F(StationTest, TheReadBackOfAVerifyWaitsForNoOtherModule) {
    SimProcess& sim = Line(1, 600000, {"--reply", "0x33=cantdo"});
    home_.write("Ostrel.ini", "[Download]\nRate=115200\n[Advanced]\nTry Number=1\n");
    std::optional<ClockFollower> clock(std::in_place, sim);
    auto run = Station({"-COM", "COM1", "-Station", "1", "-Verify"});
    EXPECT_EQ(run->finish(), 1) << run->errors();
    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, 97) << rows[0].resultLine;
    EXPECT_NE(rows[0].resultLine.find("the flash cannot be read back"), std::string::npos) << rows[0].resultLine;
}

}  // namespace
}  // namespace ostrel::test
