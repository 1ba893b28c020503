// Faults of the classic module: refused, wrong and missing answers, a
// module that goes silent, an unknown flash, corrupted bytes, and the
// host's resynchronisation in the middle of a frame.
#include "tests/integration/sim-classic/ClassicSession.h"

namespace ostrel::test {
namespace {

using ClassicFaults = ClassicSession;

// The first data frame meets the fault; the host's resend goes through.
struct DataFault {
    const char* rule;
    Bytes firstAnswer;  // empty: no answer
};

class ClassicDataFaults : public ClassicSession, public ::testing::WithParamInterface<DataFault> {};

TEST_P(ClassicDataFaults, FirstDataFrameMeetsTheFault) {
    startDownloader({"--classic-fault", GetParam().rule});
    begin({1, {{16, 0}}, 0, 0, 0x01});
    erase();
    frameLength(16);
    const Bytes data = patternBytes(16, 1);
    Bytes frame{0x52};
    frame.insert(frame.end(), data.begin(), data.end());
    port->write(withXor(frame));
    if (GetParam().firstAnswer.empty()) {
        expectSilence();
    } else {
        EXPECT_EQ(read(1), GetParam().firstAnswer);
    }
    EXPECT_EQ(dataFrame(data), 0xD0);
    EXPECT_EQ(slice(flashImage(), 0, 16), data);
}

INSTANTIATE_TEST_SUITE_P(Rules, ClassicDataFaults,
                         ::testing::Values(DataFault{"refuse@data=1", {0xD5}}, DataFault{"inflate@data=1", {0xD4}},
                                           DataFault{"wrong@data=1", {0x45}}, DataFault{"mute@data=1", {}}),
                         [](const auto& tested) { return caseName(tested.param.rule); });

// Other messages and their refusals.
struct MessageFault {
    const char* rule;
    Bytes message;
    Bytes answer;
};

class ClassicMessageFaults : public ClassicSession, public ::testing::WithParamInterface<MessageFault> {};

TEST_P(ClassicMessageFaults, MessageIsRefused) {
    startDownloader({"--classic-fault", GetParam().rule});
    begin({1, {{16, 0}}, 0, 0, 0x23});
    exchange(GetParam().message, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Rules, ClassicMessageFaults,
                         ::testing::Values(MessageFault{"refuse@erase", {0xE0}, {NAK}},
                                           MessageFault{"refuse@size", {0x54, 0x00, 0x10, 0x44}, {NAK}},
                                           MessageFault{"refuse@eod", {0x54, 0x5A, 0xA5, 0xAB}, {NAK}},
                                           MessageFault{"refuse@eeprom", {0x1F}, {NAK}},
                                           MessageFault{"refuse@custo",
                                                        {0xCC, 0x07, 0x00, 0, 0, 0, 4, 0xCC ^ 0x07 ^ 4},
                                                        {ACK, 0xC9, 0x00, 0x35, 0x00}},
                                           MessageFault{"refuse@terminate", {0x1C}, {NAK}}),
                         [](const auto& tested) { return caseName(tested.param.rule); });

TEST_F(ClassicFaults, RefusedStartFrameGetsNoDetection) {
    startDownloader({"--classic-fault", "refuse@start=1"});
    connect();
    changeRate(7, 115200);
    const Bytes frame = startFrame({0, {}, 0, 0, 0});
    port->write({static_cast<std::uint8_t>(frame.size())});
    port->write(frame);
    EXPECT_EQ(read(1), Bytes{NAK});
    expectSilence();
}

TEST_F(ClassicFaults, MalformedStartFrameIsRefused) {
    startDownloader();
    connect();
    changeRate(7, 115200);
    Bytes frame = startFrame({0, {}, 0, 0, 0});
    frame[frame.size() - 4] = 0x0E;  // 0x55 0x0E in place of 0x55 0x0D
    port->write({static_cast<std::uint8_t>(frame.size())});
    port->write(frame);
    EXPECT_EQ(read(1), Bytes{NAK});
    EXPECT_NE(output("commands.txt").find("start frame refused: 0x66 0x0F 0x55 0x0D expected"), std::string::npos);
}

TEST_F(ClassicFaults, UnknownFlashAnswersZero) {
    startDownloader({"--classic-unknown-flash"});
    EXPECT_EQ(begin({0, {}, 0, 0, 0}), (Bytes{0, 0, 0}));
}

TEST_F(ClassicFaults, ModuleThatGoesSilent) {
    startDownloader({"--classic-fault", "dead@handshake=2"});
    connect();
    exchange({7}, {ACK});
    port->setFormat(115200);
    port->write({0x5A});
    expectSilence();
}

TEST_F(ClassicFaults, ByteCorruptedOnTheLineIsRefusedAndResent) {
    // Bytes the module takes: 2 (handshake), 1 (code), 2 (handshake),
    // 1 + 182 (start frame), 4 (frame length), the data frame's 0x52, then
    // its first data byte: number 194.
    startDownloader({"--fault", "corrupt-rx@byte=194"});
    begin({0, {}, 0, 0, 0});
    frameLength(4);
    EXPECT_EQ(dataFrame({1, 2, 3, 4}), NAK);
}

TEST_F(ClassicFaults, ResynchronisationDropsAHalfFrame) {
    startDownloader();
    begin({1, {{8, 0}}, 0, 0, 0x01});
    erase();
    frameLength(8);
    port->write({0x52, 1, 2, 3});  // the rest is lost
    port->setRts(true);
    ASSERT_TRUE(port->waitCts(false));
    port->setRts(false);
    ASSERT_TRUE(port->waitCts(true));
    handshake();
    EXPECT_EQ(dataFrame(patternBytes(8, 3)), 0xD0);
}

}  // namespace
}  // namespace ostrel::test
