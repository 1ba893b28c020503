// The frame link over a scripted target: answers, frames both ways, retries
// with CTS handshakes, and what ends an exchange at once.
#include <gtest/gtest.h>

#include <string>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "tests/unit/link/FakeLink.h"

namespace ostrel {
namespace {

using test::Bytes;
using test::CodeOf;
using test::FakeLink;
using test::FakeTarget;
using test::Frame;

// Captures diagnostic lines while it lives.
struct DiagnosticCapture {
    std::string text;
    DiagnosticCapture() {
        // The sink serves the whole process and keeps a pointer to this object, so the object must
        // not move while it lives.
        SetDiagnosticSink([this](std::string_view line) { text += line; });
    }
    // Removes the sink instead of putting an earlier one back, so two captures must not overlap.
    ~DiagnosticCapture() { SetDiagnosticSink({}); }
};

TEST(TargetLink, SendsAFrameAndCountsTheBytes) {
    FakeLink f;
    f.target->onWrite = [](FakeTarget& t, const Bytes&) { t.send({0x06}); };
    const Bytes payload = {0xEE, 0x50};
    f.link.sendFrame(payload.data(), 2, 200);
    // A frame is its length, the payload and the XOR of both: 0x02 ^ 0xEE ^ 0x50 is 0xBC.
    EXPECT_EQ(f.target->written, (Bytes{0x02, 0xEE, 0x50, 0x02 ^ 0xEE ^ 0x50}));
    // The count covers the length and check bytes too, so two payload bytes count as four.
    EXPECT_EQ(f.sent.load(), 4);
    // An empty frame is its length and its check: two zero bytes.
    f.link.sendFrame(nullptr, 0, 200);
    // writes holds one entry per write, so this also shows that a frame goes to the line in one
    // piece.
    EXPECT_EQ(f.target->writes.back(), (Bytes{0x00, 0x00}));
    EXPECT_EQ(f.target->handshakes, 0);
}

TEST(TargetLink, RefusedFrameIsRepeatedAfterAHandshake) {
    FakeLink f;
    int frames = 0;
    f.target->onWrite = [&](FakeTarget& t, const Bytes&) {
        t.send({++frames == 1 ? std::uint8_t{0x15} : std::uint8_t{0x06}});
    };
    const std::uint8_t payload[] = {1, 2, 3};
    f.link.sendFrame(payload, 3, 200);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(f.target->handshakes, 1);
}

TEST(TargetLink, AnswerOtherThanAckOrNakEndsAtOnce) {
    // 0xD4 is a good answer while streaming, but not to a frame sent here.
    for (std::uint8_t answer : {0x45, 0xD4, 0x07}) {
        FakeLink f;
        f.target->onWrite = [&](FakeTarget& t, const Bytes&) { t.send({answer}); };
        EXPECT_EQ(CodeOf([&] { f.link.sendFrame(nullptr, 0, 200); }), 141) << int(answer);
        // One write and no handshake: an answer that is neither ACK nor NAK is final, where a NAK
        // leads to a repeat.
        EXPECT_EQ(f.target->writes.size(), 1u);
        EXPECT_EQ(f.target->handshakes, 0);
    }
}

TEST(TargetLink, TwentyTimeOutsEndWithCode140AfterTheHandshakes) {
    FakeLink f;
    EXPECT_EQ(CodeOf([&] { f.link.sendFrame(nullptr, 0, 200); }), 140);
    EXPECT_EQ(f.target->writes.size(), 20u);
    // The handshake also follows the twentieth attempt, although no other frame comes after it.
    EXPECT_EQ(f.target->handshakes, 20);
}

TEST(TargetLink, ReceivesAFrameAndAcknowledgesIt) {
    FakeLink f;
    f.target->send(Frame({'h', 'i'}));
    std::uint8_t buffer[8];
    // Starts at a value no frame can have, so the check below proves that the call set it.
    int length = -1;
    f.link.receiveFrame(buffer, sizeof buffer, length, 200);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(buffer[0], 'h');
    EXPECT_EQ(f.target->written, Bytes{0x06});
}

TEST(TargetLink, CorruptFrameIsRefusedThenTheRepeatAccepted) {
    FakeLink f;
    Bytes bad = Frame({1, 2, 3});
    // Flips a bit in the data and leaves the length alone, so the whole frame still arrives and
    // only the check fails. A changed length would alter how many bytes are awaited.
    bad[2] ^= 0x40;
    f.target->send(bad);
    // The good copy is sent only once the handshake is done, so the link cannot reach it without
    // refusing the first one.
    f.target->onResynchronised = [](FakeTarget& t) { t.send(Frame({1, 2, 3})); };
    std::uint8_t buffer[8];
    int length = 0;
    f.link.receiveFrame(buffer, sizeof buffer, length, 200);
    // NAK for the damaged frame, then ACK for the repeat.
    EXPECT_EQ(f.target->written, (Bytes{0x15, 0x06}));
    EXPECT_EQ(f.target->handshakes, 1);
    EXPECT_EQ(length, 3);
}

TEST(TargetLink, ReceiveGivesUpAfterTwentyAttempts) {
    FakeLink f;
    std::uint8_t buffer[8];
    int length = 0;
    EXPECT_EQ(CodeOf([&] { f.link.receiveFrame(buffer, sizeof buffer, length, 200); }), 140);
    EXPECT_EQ(f.target->handshakes, 20);
}

TEST(TargetLink, ArgumentFaultsAreNotRetried) {
    FakeLink f;
    // Nine bytes of data for a buffer of eight: the length is refused, as a repeat would be just
    // as long.
    f.target->send(Frame(Bytes(9)));
    std::uint8_t buffer[8];
    int length = 0;
    EXPECT_THROW(f.link.receiveFrame(buffer, 8, length, 200), cvArgumentException);
    // 256 does not fit the length byte. The buffer holds only 8 bytes, so the length must be
    // checked before the payload is read.
    EXPECT_THROW(f.link.sendFrame(buffer, 256, 200), cvArgumentException);
    EXPECT_THROW(f.link.sendAnswer(static_cast<Answer>(13)), cvArgumentException);
    EXPECT_EQ(f.target->handshakes, 0);
}

TEST(TargetLink, UnknownAnswerIsReportedWithThePort) {
    FakeLink f;
    DiagnosticCapture capture;
    f.target->send({0x07});
    // receiveAnswer throws for an unknown byte, while sendFrame ends with code 141 when it meets
    // the same 0x07.
    EXPECT_THROW(f.link.receiveAnswer(200), cvPortGarbageException);
    EXPECT_EQ(capture.text, "Unknown answer 07! on COM7\n");
}

TEST(TargetLink, ReadsBigEndianValues) {
    FakeLink f;
    f.target->send({0x00, 0x01, 0x86, 0xA0});
    // 0x000186A0 is 100000; the first byte received is the highest.
    EXPECT_EQ(f.link.readUint32(200), 100000u);
    // The four bytes are used up, so a second read times out with 140.
    EXPECT_EQ(CodeOf([&] { f.link.readUint32(200); }), 140);
}

TEST(TargetLink, StopEndsEveryLaterWait) {
    FakeLink f;
    // An answer is already waiting, yet the stop wins: it is looked at before any received byte.
    f.target->send({0x06});
    f.link.stop();
    EXPECT_EQ(CodeOf([&] { f.link.receiveAnswer(25000); }), 1);
    EXPECT_EQ(CodeOf([&] { f.link.resynchronise(25000); }), 1);
    EXPECT_TRUE(f.link.stopRequested());
}

TEST(TargetLink, SetSpeedReachesTheLine) {
    FakeLink f;
    EXPECT_TRUE(f.link.setSpeed(921600));
    // Only the speed is given, but the line is checked for 8 data bits, no parity and one stop bit
    // as well.
    EXPECT_EQ(f.target->settings.baudRate, 921600);
    EXPECT_EQ(f.target->settings.dataBits, 8);
    EXPECT_EQ(f.target->settings.parity, Parity::None);
    EXPECT_EQ(f.target->settings.stopBits, 1);
    // A speed of 0 throws here, where the port's own setter returns false for a bad speed.
    EXPECT_THROW(f.link.setSpeed(0), cvPortUnavailableException);
}

}  // namespace
}  // namespace ostrel
