// Two modules flashed one after the other on one port of a simulator that
// swaps them: the real ostrel program runs the jobs, a bare RFC 2217 client
// watches the first module leave between them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/integration/sim-swap/ClockFollower.h"
#include "tests/integration/sim/WireClient.h"
#include "tests/support/OstrelProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {
namespace {

using namespace std::chrono;

constexpr std::uint8_t NOTIFY_MODEMSTATE = 107, DSR = 0x20, DELTA_DSR = 0x02;
constexpr std::uint32_t kGapMs = 600000;
constexpr std::size_t kFlashSize = 256 * 1024;

class SwapDownloadTest : public ::testing::Test {
protected:
    SwapDownloadTest() { std::filesystem::create_symlink(OSTREL_BUILTINS, home_.file("builtins.qpf")); }

    int Download(SimProcess& sim) {
        ClockFollower clock(sim);
        OstrelProcess run(home_.path().string(),
                          {"-Console", "-NoBanner", "-AutoStart", "-NoWarnings", "-COM", "COM1", "-PATH",
                           OSTREL_SAMPLE_DIR, "-BIN", "sample.qpb"},
                          OSTREL_PROGRAM);
        const int status = run.finish();
        EXPECT_NE(run.errors().find("Process successful"), std::string::npos) << run.errors();
        return status;
    }

    // The modem state a client sees on opening the port, then whether DSR
    // comes back exactly when the gap, counted from that opening, is over.
    void ExpectTheModuleGoneForTheGap(SimProcess& sim) {
        WireClient client(sim.port());
        client.negotiate();
        EXPECT_EQ(client.nextComPort(), (Bytes{NOTIFY_MODEMSTATE, 0}));
        sim.advanceClock(milliseconds(kGapMs - 1));
        EXPECT_EQ(client.settle(), Bytes{});
        while (client.comPortPending()) EXPECT_EQ(client.nextComPort()[1] & DELTA_DSR, 0);
        sim.advanceClock(milliseconds(1));
        for (Bytes sub;;) {
            sub = client.nextComPort();
            if (sub[0] != NOTIFY_MODEMSTATE || !(sub[1] & DELTA_DSR)) continue;
            EXPECT_EQ(sub[1] & DSR, DSR);
            break;
        }
    }

    std::string Output(const std::string& name) const { return TempDir::read(out_.file(name)); }

    TempDir home_{"swap-home"};
    TempDir out_{"swap-out"};
};

TEST_F(SwapDownloadTest, EachModuleOfTheLineIsFlashedFromErasedAndKeptInItsOwnFile) {
    // The first module comes with old contents in the whole flash.
    const std::string old = home_.write("old.bin", std::string(kFlashSize, '\x00'));
    SimProcess sim({"--stepped-clock", "--swap", std::to_string(kGapMs), "--personality", "boot-rom", "--after-reset",
                    "boot-rom", "--family", "8", "--builtins", OSTREL_BUILTINS, "--flash-size", "256K", "--flash-file",
                    old, "--output-dir", out_.path().string()});
    home_.write("Ports.ini", "[Ports]\nCOM1=" + sim.url() + "\n");

    EXPECT_EQ(Download(sim), 0);
    ExpectTheModuleGoneForTheGap(sim);
    EXPECT_EQ(Download(sim), 0);
    EXPECT_EQ(sim.stop(), 0);

    const std::string image = TempDir::read(std::string(OSTREL_SAMPLE_DIR) + "/sample.qpb").substr(128);
    std::string first(kFlashSize, '\x00'), second(kFlashSize, '\xFF');
    first.replace(0x10000, image.size(), image);
    second.replace(0x10000, image.size(), image);
    EXPECT_TRUE(Output("module0-0.flash.bin") == first);
    EXPECT_TRUE(Output("module0-1.flash.bin") == second);
    EXPECT_TRUE(Output("module0.flash.bin") == second);
    EXPECT_FALSE(std::filesystem::exists(out_.file("module0-2.flash.bin")));
}

}  // namespace
}  // namespace ostrel::test
