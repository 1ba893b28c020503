// ostrel-classic -Console -Station against a simulator that swaps classic
// modules at their final reset: each port flashes one module after another,
// waits for the next one as long as the line stays without a module, and
// journals every job with its position in the port's count.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>

#include "journal/Journal.h"
#include "tests/integration/classic/ClassicJobFixture.h"
#include "tests/integration/sim-swap/ClockFollower.h"
#include "tests/support/OstrelProcess.h"

namespace ostrel::test {
namespace {

using namespace std::chrono;

constexpr std::size_t kImageSize = 3000;

class ClassicStation : public ClassicJobFixture {
protected:
    ClassicStation() {
        file("fw.bin", Pattern(kImageSize));
        dir.write("Ostrel.ini", "[Download]\nWorking Dir=" + dir.path().string() +
                                    "\nRate=115200\n[Advanced]\nCPU Type=1\n");
    }

    // `modules` slots on COM1, COM2, ...; each module leaves at its final
    // reset for `gapMs` of the simulator's stepped clock.
    void Line(int modules, std::uint32_t gapMs) {
        startSim({"--personality", "classic-rom", "--stepped-clock", "--swap", std::to_string(gapMs), "--count",
                  std::to_string(modules)});
        std::string ports = "[Ports]\n";
        for (int i = 0; i < modules; ++i) ports += "COM" + std::to_string(i + 1) + "=" + sim->url(i) + "\n";
        dir.write("Ports.ini", ports);
    }

    std::unique_ptr<OstrelProcess> Station(std::vector<std::string> arguments) {
        std::vector<std::string> all{"-Console", "-NoBanner", "-BIN", "fw.bin", "-Reset", "-Journal", Journal()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return std::make_unique<OstrelProcess>(dir.path().string(), all, OSTREL_CLASSIC_PATH);
    }

    std::string Journal() const { return dir.file("journal.sqlite"); }
    std::vector<JournalRow> Rows() const { return Journal::OpenForReading(Journal())->Read(); }
    std::string Flashed(const std::string& name) const {
        return TempDir::read(outputs.file(name)).substr(0, kImageSize);
    }
};

TEST_F(ClassicStation, EachPortFlashesItsModulesOneAfterAnotherAndJournalsTheirPositions) {
    struct Case {
        std::vector<std::string> ports;
        int modules;
        int cpuType;  // 0: the CPU is detected, each module again
    };
    const Bytes image = Pattern(kImageSize);
    for (const Case& c : {Case{{"-COM", "COM1"}, 1, 1}, Case{{"-C", "2"}, 2, 1}, Case{{"-COM", "COM1"}, 1, 0}}) {
        SCOPED_TRACE(c.ports[0] + " CPU type " + std::to_string(c.cpuType));
        dir.write("Ostrel.ini", "[Download]\nWorking Dir=" + dir.path().string() +
                                    "\nRate=115200\n[Advanced]\nCPU Type=" + std::to_string(c.cpuType) + "\n");
        std::filesystem::remove(Journal());
        Line(c.modules, 3000);
        std::vector<std::string> arguments = c.ports;
        arguments.insert(arguments.end(), {"-Station", "2"});
        int status = -1;
        std::string errors;
        {
            ClockFollower clock(*sim);
            auto run = Station(arguments);
            status = run->finish();
            errors = run->errors();
        }
        EXPECT_EQ(status, 0) << errors;
        EXPECT_EQ(sim->stop(), 0);
        std::map<std::string, std::vector<std::int64_t>> indexes;
        for (const JournalRow& row : Rows()) {
            EXPECT_EQ(row.code, 0) << row.resultLine;
            EXPECT_EQ(row.origin, "station");
            EXPECT_EQ(row.program, "ostrel-classic");
            indexes[row.port].push_back(row.stationIndex.value_or(0));
        }
        for (int i = 0; i < c.modules; ++i) {
            const std::string port = "COM" + std::to_string(i + 1);
            EXPECT_EQ(indexes[port], (std::vector<std::int64_t>{1, 2})) << port;
            EXPECT_NE(errors.find(port + ": 2 flashed, 0 failed"), std::string::npos) << errors;
            for (int k = 0; k < 2; ++k) {
                const std::string name = "module" + std::to_string(i) + "-" + std::to_string(k) + ".flash.bin";
                EXPECT_EQ(Flashed(name), std::string(image.begin(), image.end())) << name;
            }
        }
    }
}

// The second module arrives only when the test moves the clock through the
// gap: until then the job keeps waking a line without a module and flashes
// nothing. With the clock standing, that module's erase, which needs the
// module's time, stays in its middle: Ctrl-C there stops the job, which is
// journaled and counted as failed, and no third module is waited for. The
// gap counts from the job's connection, a moment before the test stops the
// clock follower: the test holds the clock half a gap short of it, then
// moves it through, and looks only at the erases shown since.
TEST_F(ClassicStation, TheNextModuleWaitsUntilOneIsThereAndAnInterruptEndsTheStation) {
    constexpr std::uint32_t kGapMs = 600000;
    Line(1, kGapMs);
    std::optional<ClockFollower> clock(std::in_place, *sim);
    auto run = Station({"-COM", "COM1", "-Station", "3"});
    ASSERT_TRUE(run->waitFor("Process successful")) << run->errors();
    ASSERT_TRUE(run->waitFor("Waiting for a module")) << run->errors();
    clock.reset();
    sim->advanceClock(milliseconds(kGapMs / 2));
    const int erases = run->count("Erasing");
    EXPECT_FALSE(run->waitFor("Erasing", seconds(1), erases + 1));
    EXPECT_EQ(Rows().size(), 1u);
    sim->advanceClock(milliseconds(kGapMs));
    ASSERT_TRUE(run->waitFor("Erasing", seconds(60), erases + 1)) << run->errors();
    run->signal(SIGINT);
    EXPECT_EQ(run->finish(), 130) << run->errors();
    EXPECT_NE(run->errors().find("COM1: 1 flashed, 1 failed"), std::string::npos) << run->errors();
    const std::vector<JournalRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, 0);
    EXPECT_NE(rows[1].code, 0);
    EXPECT_EQ(rows[1].stationIndex, 2);
}

}  // namespace
}  // namespace ostrel::test
