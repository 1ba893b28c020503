// Faults of the simulated ROMs: a ROM that never wakes, answers late,
// refuses blocks or leaves an answer out.
#include "tests/integration/sim-boot/BootTestSupport.h"

namespace ostrel::test {
namespace {

using RomFaults = BootSimTest;

// Each case gets a simulator and connection of its own, because start() replaces both sim and
// port.
TEST_F(RomFaults, RomThatNeverWakesStaysSilent) {
    struct Case {
        const char* family;
        std::uint32_t speed;
        std::uint8_t parity;
        Bytes call;
    };
    // Family 4 has no call to make: its awake ROM sends 0x81 unasked, so here silence alone is the
    // proof.
    const std::vector<Case> cases = {
        {"8", 2400, RawComPort::PARITY_NONE, {0x28, 0x28}},
        {"4", 115200, RawComPort::PARITY_EVEN, {}},  // not even announcements
        {"2", 2400, RawComPort::PARITY_NONE, {'7'}},
        {"11", 115200, RawComPort::PARITY_NONE, little32(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        start({"--family", c.family, "--rom-never-wakes"});
        port->setFormat(c.speed, c.parity);
        port->write(c.call);
        expectSilence(milliseconds(200));
    }
}

// Each call the host makes is counted in the log, so that its tries can be.
TEST_F(RomFaults, UnansweredCallsAreLoggedOneByOne) {
    start({"--family", "8", "--rom-never-wakes"});
    port->setFormat(2400);
    for (int call = 0; call < 3; ++call) {
        port->write({0x28});
        port->write({0x28});
        expectSilence(milliseconds(60));
    }
    // Six bytes in three pairs must log as three calls, so a pair counts once. commandLog() closes
    // the port and stops the simulator, so nothing can be exchanged after it.
    const std::string log = commandLog();
    EXPECT_NE(log.find("boot: wake-up call 3 not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("boot: wake-up call 4"), std::string::npos) << log;
}

TEST_F(RomFaults, LateWakeUpAnswerComesAfterTheDelay) {
    start({"--family", "8", "--rom-fault", "late:400@wake=1"});
    port->setFormat(2400);
    port->write({0x28});
    // One 1 ms step short of the 400 ms delay; the read that follows makes that last step and gets
    // the answer.
    expectSilence(milliseconds(399));
    EXPECT_EQ(read(1), Bytes{NAK});
    port->write({0x28});
    EXPECT_EQ(read(1), Bytes{NAK});  // the second call is answered in time
}

TEST_F(RomFaults, RefusedAndMutedAnswers) {
    // The number after = picks which packet of that kind is hit, and +2 makes it two in a row.
    // Repeats count as packets too: block 1 is taken, 2 and 3 are refused, and the third sending
    // of 4, 5, 6 is block 4 and passes.
    start({"--family", "8", "--rom-fault", "mute@rate=1", "--rom-fault", "refuse@block=2+2"});
    port->setFormat(2400);
    exchange({0x28}, NAK);
    port->write(counted({0x53, 1, 0x43, 0x01}));
    expectSilence();
    exchange(counted({0x53, 1, 0x43, 0x01}), ACK);
    exchange(counted({1, 2, 3}), ACK);
    exchange(counted({4, 5, 6}), NAK);
    exchange(counted({4, 5, 6}), NAK);
    exchange(counted({4, 5, 6}), ACK);
}

TEST_F(RomFaults, BasebandRefusesItsSpeed) {
    start({"--family", "4", "--rom-fault", "refuse@rate"});
    port->setFormat(115200, RawComPort::PARITY_EVEN);
    port->write({'D'});
    Bytes echo;
    // An unknown number of 0x81 announcements may be queued ahead of the echo. A read that times
    // out returns no bytes, which also ends the loop and fails the assertion below.
    while ((echo = read(1)) == Bytes{0x81}) {
    }
    ASSERT_EQ(echo, Bytes{'D'});
    exchange({0x54, 0x00}, 'O');
    exchange({'R', 6}, NAK);
}

}  // namespace
}  // namespace ostrel::test
