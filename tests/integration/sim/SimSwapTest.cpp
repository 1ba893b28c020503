// --swap: after the host's final reset the module leaves the line (DSR low)
// for the gap and a fresh one arrives, on the stepped clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/integration/sim/WireClient.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t NOTIFY_MODEMSTATE = 107;
constexpr std::uint8_t DSR = 0x20, CTS = 0x10, DELTA_DSR = 0x02;
constexpr std::uint8_t HWDETECT = 0x50, FINAL_RESET = 0xF3, RESET = 0xF0;
const Bytes PLAIN_REPLY{0x06, 0xD4, 0, 0, 0, 1, 0xD4, 0, 0, 0, 0, 0xEF};

// A downloader session on a stepped clock: the module's quiet timer (30 ms)
// only runs out when the test moves the clock.
class SteppedSession {
public:
    SteppedSession(SimProcess& sim, bool negotiate = true) : sim_(sim), client(sim.port()) {
        if (negotiate) client.negotiate();
    }

    void handshake() {
        sim_.advanceClock(30ms);
        client.handshake();
    }

    // A command frame without arguments (the sender's handshake first).
    void send(std::uint8_t code) {
        handshake();
        client.sendData({0x02, 0xEE, code, static_cast<std::uint8_t>(0x02 ^ 0xEE ^ code)});
    }

    // The next text of HWDETECT's list: the header of a one-step data reply,
    // then the step's frame (length, text, check), acknowledged.
    std::string hardwareText() {
        send(HWDETECT);
        EXPECT_EQ(client.readData(11), (Bytes{0x06, 0xD4, 0, 0, 0, 1, 0xAA, 0, 0, 0, 0}));
        const std::size_t length = client.readData(1)[0];
        const Bytes text = client.readData(length + 1);
        client.sendData({0x06});
        return std::string(text.begin(), text.end() - 1);
    }

    std::string moduleSerial() {
        for (int i = 0; i < 20; ++i) {
            if (hardwareText() == "sMODULE_SERIAL") return hardwareText();
        }
        ADD_FAILURE() << "no MODULE_SERIAL in the HWDETECT list";
        return {};
    }

    // The next modem state that changed DSR.
    std::uint8_t nextDsrChange() {
        for (;;) {
            const Bytes sub = client.nextComPort();
            if (sub.size() == 2 && sub[0] == NOTIFY_MODEMSTATE && (sub[1] & DELTA_DSR)) return sub[1];
        }
    }

    // Everything the module sent has arrived, and none of it changed DSR.
    bool dsrUnchanged() {
        EXPECT_EQ(client.settle(), Bytes{});
        bool unchanged = true;
        while (client.comPortPending()) {
            const Bytes sub = client.nextComPort();
            if (sub.size() == 2 && sub[0] == NOTIFY_MODEMSTATE && (sub[1] & DELTA_DSR)) unchanged = false;
        }
        return unchanged;
    }

private:
    SimProcess& sim_;

public:
    WireClient client;
};

std::string fileOf(const TempDir& dir, const std::string& name) { return TempDir::read(dir.file(name)); }

TEST(SimSwap, TheFinalResetTakesTheModuleAwayForTheGapAndAFreshErasedOneArrives) {
    TempDir dir("sim-swap");
    const std::string image(1000, '\x5A');
    const std::string imageFile = dir.write("image.bin", image);
    SimProcess sim({"--stepped-clock", "--swap", "500", "--flash-size", "64K", "--flash-file", imageFile,
                    "--output-dir", dir.path().string()});
    SteppedSession session(sim);
    EXPECT_EQ(session.moduleSerial(), "1");

    // Other resets keep the module; the final one is answered, then DSR drops.
    session.send(RESET);
    EXPECT_EQ(session.client.readData(12), PLAIN_REPLY);
    EXPECT_TRUE(session.dsrUnchanged());
    session.send(FINAL_RESET);
    EXPECT_EQ(session.client.readData(12), PLAIN_REPLY);
    EXPECT_EQ(session.nextDsrChange() & (DSR | CTS), 0);

    // The leaving module's files are there at once.
    std::string first = image + std::string(64 * 1024 - image.size(), '\xFF');
    EXPECT_TRUE(fileOf(dir, "module0-0.flash.bin") == first);
    EXPECT_NE(fileOf(dir, "module0-0.commands.txt").find("F3 FINAL_RESET -"), std::string::npos);

    // Gone for the whole gap: nothing answers, DSR stays low.
    session.client.sendData({0x02, 0xEE, HWDETECT, 0x02 ^ 0xEE ^ HWDETECT});
    sim.advanceClock(499ms);
    EXPECT_TRUE(session.dsrUnchanged());
    sim.advanceClock(1ms);
    EXPECT_EQ(session.nextDsrChange() & (DSR | CTS), DSR);  // as at power-on
    EXPECT_EQ(session.moduleSerial(), "2");

    EXPECT_EQ(sim.stop(), 0);
    const std::string erased(64 * 1024, '\xFF');
    EXPECT_TRUE(fileOf(dir, "module0-0.flash.bin") == first);
    EXPECT_TRUE(fileOf(dir, "module0-1.flash.bin") == erased);
    EXPECT_TRUE(fileOf(dir, "module0.flash.bin") == erased);
    EXPECT_EQ(fileOf(dir, "module0.commands.txt").find("FINAL_RESET"), std::string::npos);
}

// A host that closed the port after the final reset and opens it again in
// the gap sees the module gone first: the gap counts from its connection.
TEST(SimSwap, AConnectionMadeInTheGapSeesTheModuleGoneForAWholeGap) {
    SimProcess sim({"--stepped-clock", "--swap", "500"});
    {
        SteppedSession session(sim);
        session.send(FINAL_RESET);
        EXPECT_EQ(session.client.readData(12), PLAIN_REPLY);
        EXPECT_EQ(session.nextDsrChange() & DSR, 0);
    }
    sim.advanceClock(400ms);
    SteppedSession again(sim, false);
    // The modem state that answers the COM-port agreement: every line low.
    again.client.negotiate();
    EXPECT_EQ(again.client.nextComPort(), (Bytes{NOTIFY_MODEMSTATE, 0}));
    sim.advanceClock(499ms);
    EXPECT_TRUE(again.dsrUnchanged());
    sim.advanceClock(1ms);
    EXPECT_EQ(again.nextDsrChange() & DSR, DSR);
    EXPECT_EQ(again.moduleSerial(), "2");
}

// Without --swap a final reset leaves the module where it is.
TEST(SimSwap, WithoutSwapTheModuleStaysAndReportsNoSerial) {
    SimProcess sim({"--stepped-clock"});
    SteppedSession session(sim);
    session.send(FINAL_RESET);
    EXPECT_EQ(session.client.readData(12), PLAIN_REPLY);
    EXPECT_TRUE(session.dsrUnchanged());
    std::vector<std::string> texts;
    for (std::string text; (text = session.hardwareText()) != "";) texts.push_back(text);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "sMODULE_SERIAL"), texts.end());
    EXPECT_EQ(texts.size(), 8u);
}

}  // namespace
}  // namespace ostrel::test
