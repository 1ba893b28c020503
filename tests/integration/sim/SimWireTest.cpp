// The simulator's RFC 2217 server and the downloader's frame protocol, byte
// by byte over a bare socket.
#include <gtest/gtest.h>

#include "tests/integration/sim/WireClient.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {
namespace {

// RFC 2217 numbers a server's messages 100 above the client's, so the modem state, command 7,
// arrives as 107 and the answer to SET-BAUDRATE, command 1, as 101.
constexpr std::uint8_t NOTIFY_MODEMSTATE = 107;
// Bits of the modem state byte. The high half holds the levels; the low half marks what changed
// since the last report, so DELTA_CTS is set on a fall as well as on a rise.
constexpr std::uint8_t DSR = 0x20, CTS = 0x10, DELTA_CTS = 0x01;

TEST(SimWire, NegotiatesTelnetOptionsAndAnswersComPortCommands) {
    SimProcess sim;
    WireClient client(sim.port());
    // The server offers BINARY both ways, SGA and the COM-port option.
    EXPECT_EQ(client.readRaw(12), (Bytes{0xFF, 0xFB, 0, 0xFF, 0xFD, 0, 0xFF, 0xFB, 3, 0xFF, 0xFB, 44}));

    // Answers to its offers get no answer; WILL COM-PORT gets DO and the
    // modem state at once (downloader: DSR on, CTS off); ECHO is refused.
    client.sendRaw({0xFF, 0xFB, 44, 0xFF, 0xFD, 0, 0xFF, 0xFB, 0, 0xFF, 0xFD, 3, 0xFF, 0xFD, 1});
    EXPECT_EQ(client.readRaw(3 + 7 + 3),
              (Bytes{0xFF, 0xFD, 44, 0xFF, 0xFA, 44, NOTIFY_MODEMSTATE, DSR, 0xFF, 0xF0, 0xFF, 0xFC, 1}));

    // SET-BAUDRATE 115200, then asking for it; SET-DATASIZE 9 is refused
    // and answered with the current size; SET-CONTROL asks RTS.
    client.comPort(1, {0x00, 0x01, 0xC2, 0x00});
    client.comPort(1, {0, 0, 0, 0});
    client.comPort(2, {9});
    client.comPort(5, {11});
    client.comPort(5, {10});
    client.comPort(12, {3});
    EXPECT_EQ(client.readRaw(10 * 2 + 7 * 4), (Bytes{0xFF, 0xFA, 44, 101, 0x00, 0x01, 0xC2, 0x00, 0xFF, 0xF0,  //
                                                     0xFF, 0xFA, 44, 101, 0x00, 0x01, 0xC2, 0x00, 0xFF, 0xF0,  //
                                                     0xFF, 0xFA, 44, 102, 8,    0xFF, 0xF0,                    //
                                                     0xFF, 0xFA, 44, 105, 11,   0xFF, 0xF0,                    //
                                                     0xFF, 0xFA, 44, 105, 11,   0xFF, 0xF0,                    //
                                                     0xFF, 0xFA, 44, 112, 3,    0xFF, 0xF0}));
}

TEST(SimWire, LoopbackEchoesDataWithEscapedIacAndFollowsRtsAndDtr) {
    SimProcess sim({"--personality", "loopback"});
    WireClient client(sim.port());
    client.negotiate();
    client.sendRaw({0x01, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(client.readData(4), (Bytes{0x01, 0xFF, 0x02, 0xFF}));

    client.comPort(5, {11});  // RTS on: CTS follows
    EXPECT_EQ(client.waitCts(true) & (CTS | DELTA_CTS), CTS | DELTA_CTS);
    client.comPort(5, {8});  // DTR on: DSR follows
    for (;;) {
        const Bytes sub = client.nextComPort();
        if (sub[0] == NOTIFY_MODEMSTATE && (sub[1] & 0x02)) {
            EXPECT_EQ(sub[1], DSR | CTS | 0x02);
            break;
        }
    }
}

TEST(SimWire, DownloaderRaisesCtsWhenRtsDropsAndLowersItWhenTheLineIsQuiet) {
    SimProcess sim;
    WireClient client(sim.port());
    client.negotiate();
    // RTS has to be on first, since it is the drop that makes the downloader raise CTS.
    client.setRts(true);
    client.setRts(false);
    EXPECT_EQ(client.waitCts(true), DSR | CTS | DELTA_CTS);
    client.setRts(true);
    // No data was sent, so quiet alone lowers CTS. The state is 0x21: the CTS level is off and its
    // change bit on.
    EXPECT_EQ(client.waitCts(false), DSR | DELTA_CTS);
}

TEST(SimWire, ASilentServerNeverReportsTheModemLines) {
    SimProcess sim({"--silent-modem-lines"});
    WireClient client(sim.port());
    client.negotiate();
    client.setRts(false);  // the downloader raises CTS: not reported
    EXPECT_EQ(client.settle(), Bytes{});
    // The one message waiting is the answer to setRts(false): 105 for SET-CONTROL, 12 for RTS off.
    // A modem state report would stand before it or still be pending after it.
    EXPECT_EQ(client.nextComPort(), (Bytes{105, 12}));
    EXPECT_FALSE(client.comPortPending());
}

TEST(SimWire, CommandFrameRoundTripReadsTheVariableList) {
    SimProcess sim({"--flash-name", "F1"});
    WireClient client(sim.port());
    client.negotiate();
    client.handshake();
    // HWDETECT: 02 EE 50, check 02^EE^50.
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    // ACK, accepted with one step, a data step (estimate 0), its frame.
    EXPECT_EQ(
        client.readData(1 + 5 + 5 + 13),
        (Bytes{0x06, 0xD4, 0,   0,   0,   1,
               0xAA, 0,    0,   0,   0,   0x0B,
               's',  'F',  'L', 'A', 'S', 'H',
               '_',  'N',  'A', 'M', 'E', 0x0B ^ 's' ^ 'F' ^ 'L' ^ 'A' ^ 'S' ^ 'H' ^ '_' ^ 'N' ^ 'A' ^ 'M' ^ 'E'}));
    client.sendData({0x06});
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    EXPECT_EQ(client.readData(11 + 4),
              (Bytes{0x06, 0xD4, 0, 0, 0, 1, 0xAA, 0, 0, 0, 0, 0x02, 'F', '1', 0x02 ^ 'F' ^ '1'}));
}

TEST(SimWire, AnUnacknowledgedFrameGoesAgainAfterTheHandshake) {
    SimProcess sim;
    WireClient client(sim.port());
    client.negotiate();
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    const Bytes first = client.readData(1 + 5 + 5 + 13);
    client.sendData({0x15});  // NAK the module's frame
    // Lets CTS fall before the next handshake raises it anew.
    client.waitCts(false);
    client.handshake();
    // Only the 13-byte frame is repeated, not the 11 bytes of ACK, acceptance and step header that
    // came before it.
    EXPECT_EQ(client.readData(13), Bytes(first.end() - 13, first.end()));
}

TEST(SimWire, CorruptFrameIsRefusedWithNakThenAcceptedAfterTheHandshake) {
    SimProcess sim;
    WireClient client(sim.port());
    client.negotiate();
    client.handshake();
    // The right check is 02^EE^50 = BC; BD is one bit off.
    client.sendData({0x02, 0xEE, 0x50, 0xBD});
    EXPECT_EQ(client.readData(1), Bytes{0x15});
    client.waitCts(false);
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    EXPECT_EQ(client.readData(2), (Bytes{0x06, 0xD4}));
}

struct ReplyCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Argument of --reply: a command byte, '=', then the steps of its reply, separated by commas.
    const char* script;
    Bytes command;               // frame payload
    std::vector<Bytes> replies;  // after the frame's ACK; the host ACKs each frame in between
};

class SimReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(SimReplies, ReplyIsSentAsWritten) {
    const ReplyCase& c = GetParam();
    SimProcess sim({"--reply", c.script});
    WireClient client(sim.port());
    client.negotiate();
    client.handshake();
    Bytes frame{static_cast<std::uint8_t>(c.command.size())};
    frame.insert(frame.end(), c.command.begin(), c.command.end());
    // The check covers the length byte too: payload EE 10 goes out as 02 EE 10 FC.
    std::uint8_t check = 0;
    for (std::uint8_t b : frame) check ^= b;
    frame.push_back(check);
    client.sendData(frame);
    EXPECT_EQ(client.readData(1), Bytes{0x06});
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
        // The module waits for this ACK after a frame of its own, so each entry of replies ends
        // where the host has to answer. The last entry is not acknowledged.
        if (i > 0) client.sendData({0x06});
        EXPECT_EQ(client.readData(c.replies[i].size()), c.replies[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimReplies,
    ::testing::Values(
        ReplyCase{"ErrorTen", "0x10=error:10", {0xEE, 0x10}, {{0x45, 0, 0, 0, 10}}},
        ReplyCase{"ErrorEleven", "0x10=error:11", {0xEE, 0x10}, {{0x45, 0, 0, 0, 11}}},
        ReplyCase{"CantDo", "0x13=cantdo", {0xEE, 0x13}, {{0xDD}}},
        ReplyCase{
            "RawBytesFirst", "0x13=raw:07,plain", {0xEE, 0x13}, {{0x07, 0xD4, 0, 0, 0, 1, 0xD4, 0, 0, 0, 0, 0xEF}}},
        ReplyCase{"StillWorking",
                  "0x21=plain:1500,busy:2",
                  {0xEE, 0x21},
                  {{0xD4, 0, 0, 0, 1, 0xD4, 0, 0, 0x05, 0xDC, 0xD8, 0xD8, 0xEF}}},
        // Two counted steps with a message step between them.
        ReplyCase{"MessageBetweenSteps",
                  "0x21=plain,msg:hi,plain",
                  {0xEE, 0x21},
                  {{0xD4, 0, 0, 0, 2, 0xD4, 0, 0, 0, 0, 0xEF, 0x4D, 0, 0, 0, 0, 0x02, 'h', 'i', 0x02 ^ 'h' ^ 'i'},
                   {0xD4, 0, 0, 0, 0, 0xEF}}},
        // Without a script: PORT_RATE with a rate, without one, an unknown command.
        ReplyCase{"PortRate",
                  "0x10=fail",
                  {0xEE, 0x51, 0x00, 0x01, 0xC2, 0x00},
                  {{0xD4, 0, 0, 0, 1, 0xD4, 0, 0, 0, 0, 0xEF}}},
        ReplyCase{"PortRateWithoutRate", "0x10=fail", {0xEE, 0x51}, {{0x45, 0, 0, 0, 3}}},
        ReplyCase{"UnknownCommand", "0x10=fail", {0xEE, 0x77}, {{0xDD}}}),
    [](const ::testing::TestParamInfo<ReplyCase>& param) { return std::string(param.param.name); });

TEST(SimWire, BytesAtAnotherBaudRateAreLostUntilTheRatesMatch) {
    SimProcess sim;
    WireClient client(sim.port());
    client.negotiate();
    client.setBaudRate(9600);
    // The handshake uses the modem lines, not data bytes, so it works even while the rates differ.
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    EXPECT_EQ(client.settle(), Bytes{});

    client.setBaudRate(115200);
    client.handshake();
    // PORT_RATE 921600: answered at 115200, then the module moves.
    client.sendData({0x06, 0xEE, 0x51, 0x00, 0x0E, 0x10, 0x00, 0x06 ^ 0xEE ^ 0x51 ^ 0x0E ^ 0x10});
    // 0x000E1000 is 921600. The whole reply, up to the closing 0xEF, must still arrive at the old
    // rate.
    EXPECT_EQ(client.readData(11), (Bytes{0x06, 0xD4, 0, 0, 0, 1, 0xD4, 0, 0, 0, 0}));
    EXPECT_EQ(client.readData(1), Bytes{0xEF});
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    // The client is still at 115200 while the module has moved, so the frame is lost without even
    // a NAK.
    EXPECT_EQ(client.settle(), Bytes{});
    client.setBaudRate(921600);
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    EXPECT_EQ(client.readData(2), (Bytes{0x06, 0xD4}));
}

TEST(SimWire, FaultRulesNakSilenceAndMisanswerChosenFrames) {
    // Refused and muted frames count as well, which makes the wrongly answered one number 3. Each
    // rule hits once, so the fourth frame gets its normal answer.
    SimProcess sim({"--fault", "nak@command=1", "--fault", "mute@command=2", "--fault", "wrong-answer@frame=3"});
    WireClient client(sim.port());
    client.negotiate();
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    EXPECT_EQ(client.readData(1), Bytes{0x15});
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    EXPECT_EQ(client.settle(), Bytes{});
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    EXPECT_EQ(client.readData(1), Bytes{0x45});
    client.handshake();
    client.sendData({0x02, 0xEE, 0x50, 0xBC});
    EXPECT_EQ(client.readData(2), (Bytes{0x06, 0xD4}));
}

TEST(SimWire, ASecondClientIsTurnedAwayWhileTheFirstHoldsThePort) {
    SimProcess sim({"--count", "2"});
    ASSERT_EQ(sim.ports().size(), 2u);
    WireClient first(sim.port(0));
    // Must come before the second client connects, so that the first one already holds the port.
    first.negotiate();
    WireClient second(sim.port(0));
    // A client that is let in would receive the server's option offers here.
    EXPECT_THROW(second.readRaw(1), std::runtime_error);
    WireClient other(sim.port(1));
    other.negotiate();
}

TEST(SimWire, EepromParametersAreWrittenOnExit) {
    TempDir dir("sim-eeprom");
    {
        SimProcess sim({"--output-dir", dir.path().string()});
        WireClient client(sim.port());
        client.negotiate();
        client.handshake();
        // EEPROM_PRG identifier 0x000000FF, data FF 00: every 0xFF doubled on the wire.
        client.sendData({0x08, 0xEE, 0x30, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x08 ^ 0xEE ^ 0x30});
        EXPECT_EQ(client.readData(12), (Bytes{0x06, 0xD4, 0, 0, 0, 1, 0xD4, 0, 0, 0, 0, 0xEF}));
        // The simulator writes its files on exit, so it has to be stopped before they are read.
        EXPECT_EQ(sim.stop(), 0);
    }
    // The identifier as eight hex digits, then the data. The doubled 0xFF is back to a single one,
    // as it is in the command log.
    EXPECT_EQ(TempDir::read(dir.file("module0.eeprom.txt")), "000000FF FF00\n");
    EXPECT_EQ(TempDir::read(dir.file("module0.commands.txt")), "30 EEPROM_PRG 000000FFFF00\n");
}

}  // namespace
}  // namespace ostrel::test
