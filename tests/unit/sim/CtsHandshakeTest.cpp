// The downloader's CTS handshake and quiet timer on an in-memory line whose
// clock the test sets: the quiet time is checked to the millisecond.
#include "sim/downloader/CtsHandshake.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>

namespace ostrel::sim::downloader {
namespace {

// The module's side of a line in memory: what was sent, CTS, the wake-up.
class MemoryLine final : public ModuleLine {
public:
    using ModuleLine::send;
    void send(const std::uint8_t* bytes, std::size_t count) override { sent.insert(sent.end(), bytes, bytes + count); }
    void setCts(bool on) override { cts_ = on; }
    void setDsr(bool) override {}
    void setCd(bool) override {}
    void setRi(bool) override {}
    bool cts() const override { return cts_; }
    bool rts() const override { return true; }
    bool dtr() const override { return true; }
    bool breakOn() const override { return false; }
    const LineFormat& hostFormat() const override { return format_; }
    bool connected() const override { return true; }
    void setUartFormat(const LineFormat& format) override { format_ = format; }
    const LineFormat& uartFormat() const override { return format_; }
    void discardInput() override { ++discards; }
    TimePoint now() const override { return clock; }
    void wakeAt(TimePoint when) override { wake = when; }
    void cancelWake() override { wake.reset(); }
    void switchTo(const std::string&) override {}
    void goDead() override {}
    ModuleModel& model() override { return model_; }
    const ModuleConfig& config() const override { return config_; }
    FaultSet& faults() override { return faults_; }
    void trace(const std::string&) override {}
    void waitedQuietly(Clock::duration time) override { quiet += time; }

    Bytes take() {
        Bytes taken;
        taken.swap(sent);
        return taken;
    }

    TimePoint clock{};
    std::optional<TimePoint> wake;
    Bytes sent;
    int discards = 0;
    Clock::duration quiet{};  // what the session report is told

private:
    bool cts_ = true;
    LineFormat format_;
    ModuleConfig config_;
    ModuleModel model_{config_};
    FaultSet faults_;
};

constexpr Milliseconds QUIET{30};

struct Handshake : ::testing::Test {
    Handshake() { handshake.restart(); }

    // The host's handshake: RTS low, then high again.
    void hostHandshake() {
        handshake.rtsSet(false);
        EXPECT_TRUE(line.cts());
        handshake.rtsSet(true);
    }
    // The clock moves on and the wake-up runs when it is due, as the
    // simulator's loop does it.
    void pass(Milliseconds time) {
        line.clock += time;
        if (line.wake && *line.wake <= line.clock) {
            line.wake.reset();
            handshake.wake();
            handshake.schedule();
        }
    }
    // A frame of the module, sent at once.
    void sendFrame() {
        tx.frame({0x01, 0x02});
        tx.pump();
        handshake.schedule();
    }

    MemoryLine line;
    std::deque<std::uint8_t> input;
    Transmitter tx{line};
    UploadSender upload{line};
    CtsHandshake handshake{line, input, tx, upload, QUIET};
};

TEST_F(Handshake, CtsDropsExactlyOnceTheLineHasBeenQuiet) {
    EXPECT_FALSE(line.cts());  // a fresh link waits for the host's handshake
    hostHandshake();
    pass(QUIET - Milliseconds(1));
    EXPECT_TRUE(line.cts());
    const std::uint8_t byte = 0x42;
    handshake.heard(&byte, 1);  // the host's bytes start the quiet time again
    handshake.schedule();
    EXPECT_EQ(input, std::deque<std::uint8_t>{byte});
    pass(QUIET - Milliseconds(1));
    EXPECT_TRUE(line.cts());
    pass(Milliseconds(1));
    EXPECT_FALSE(line.cts());
    EXPECT_EQ(line.take(), Bytes{});
    EXPECT_EQ(line.quiet, QUIET);
}

TEST_F(Handshake, RtsLowDiscardsWhatTheHostSentAndRaisesCts) {
    const std::uint8_t bytes[] = {1, 2};
    handshake.heard(bytes, 2);
    handshake.rtsSet(false);
    EXPECT_TRUE(input.empty());
    EXPECT_EQ(line.discards, 1);
    EXPECT_TRUE(line.cts());
    // Until RTS is back, the module waits without a quiet time.
    EXPECT_FALSE(line.wake.has_value());
}

TEST_F(Handshake, RefusedOrUnansweredFrameGoesAgainAfterTheHandshake) {
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "NAK" : "no answer");
        hostHandshake();
        sendFrame();
        const Bytes frame = line.take();
        if (refused) {
            handshake.frameAnswer(answer::NAK);
        } else {
            pass(QUIET);
        }
        EXPECT_FALSE(line.cts());
        EXPECT_EQ(line.take(), Bytes{});
        hostHandshake();
        EXPECT_EQ(line.take(), frame);
        handshake.frameAnswer(answer::ACK);
        EXPECT_TRUE(tx.idle());
    }
}

// An answer that comes after CTS dropped still counts: nothing goes again.
TEST_F(Handshake, LateAcknowledgementCancelsTheRepeat) {
    hostHandshake();
    sendFrame();
    line.take();
    pass(QUIET);
    EXPECT_FALSE(line.cts());
    handshake.frameAnswer(answer::ACK);
    hostHandshake();
    EXPECT_EQ(line.take(), Bytes{});
    EXPECT_TRUE(tx.idle());
}

TEST_F(Handshake, FrameInFlightKeepsTheQuietTimeFromWhenItWasSent) {
    hostHandshake();
    pass(Milliseconds(20));
    sendFrame();
    pass(QUIET - Milliseconds(1));
    EXPECT_TRUE(line.cts());
    pass(Milliseconds(1));
    EXPECT_FALSE(line.cts());
    EXPECT_EQ(line.quiet, QUIET);
}

}  // namespace
}  // namespace ostrel::sim::downloader
