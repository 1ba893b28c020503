#include "sim/rfc2217/ComPortServer.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::sim {
namespace {

// Appends one word per call to a single log, so comparing one string checks the order across data,
// control lines and purges. Data is logged by its length alone.
class RecordingDevice : public SerialDevice {
public:
    void hostData(const std::uint8_t*, std::size_t count) override { log += "data:" + std::to_string(count) + " "; }
    void lineFormatChanged(const LineFormat& f) override { log += "baud:" + std::to_string(f.baudRate) + " "; }
    void setRts(bool on) override { log += on ? "rts+ " : "rts- "; }
    void setDtr(bool on) override { log += on ? "dtr+ " : "dtr- "; }
    void setBreak(bool on) override { log += on ? "brk+ " : "brk- "; }
    void purge(bool toDevice, bool fromDevice) override {
        log += std::string("purge:") + (toDevice ? "to" : "") + (fromDevice ? "from" : "") + " ";
    }
    std::uint8_t modemLines() const override { return lines; }

    std::string log;
    std::uint8_t lines = 0x30;
};

// The device and the buffer are declared before the server, which is given both and already writes
// to the buffer while it is constructed.
struct ServerFixture : ::testing::Test {
    ServerFixture() { out.clear(); }  // drop the offers
    void feed(const Bytes& bytes) { server.received(bytes.data(), bytes.size()); }
    Bytes take() {
        Bytes taken;
        taken.swap(out);
        return taken;
    }

    RecordingDevice device;
    Bytes out;
    ComPortServer server{device, out, "sig"};
};

TEST_F(ServerFixture, AnswersToItsOffersAndRepeatedRefusalsStartNoLoop) {
    feed({0xFF, 0xFD, 0, 0xFF, 0xFB, 0, 0xFF, 0xFD, 3, 0xFF, 0xFD, 44});   // answers to the offers
    EXPECT_EQ(take(), (Bytes{0xFF, 0xFA, 44, 107, 0x30, 0xFF, 0xF0}));     // only the modem state
    feed({0xFF, 0xFD, 1, 0xFF, 0xFD, 1, 0xFF, 0xFB, 24, 0xFF, 0xFB, 24});  // DO ECHO, WILL TTYPE, twice
    EXPECT_EQ(take(), (Bytes{0xFF, 0xFC, 1, 0xFF, 0xFE, 24}));
    feed({0xFF, 0xFC, 3, 0xFF, 0xFC, 3});  // WONT for what the client never had: no answer
    EXPECT_EQ(take(), (Bytes{}));
    feed({0xFF, 0xFE, 0});  // DONT BINARY: we had it on, so we confirm WONT once
    EXPECT_EQ(take(), (Bytes{0xFF, 0xFC, 0}));
}

TEST_F(ServerFixture, ControlAndPurgeReachTheDeviceInStreamOrder) {
    feed({0xFF, 0xFB, 44,   1,    2,    0xFF, 0xFA, 44, 5,  12, 0xFF, 0xF0, 3,    0xFF, 0xFA,
          44,   12,   1,    0xFF, 0xF0, 0xFF, 0xFA, 44, 12, 2,  0xFF, 0xF0, 0xFF, 0xFA, 44,
          5,    5,    0xFF, 0xF0, 0xFF, 0xFA, 44,   1,  0,  0,  0x25, 0x80, 0xFF, 0xF0});
    EXPECT_EQ(device.log, "data:2 rts- data:1 purge:from purge:to brk+ baud:9600 ");
}

// The arguments are the old and the new lines. The reported byte holds the new state in its high
// half and the changes in its low half: from 0x30 to 0x20, CTS changed, which gives 0x20 + 0x01 =
// 0x21.
TEST_F(ServerFixture, ModemStateChangesAreNotifiedUnderTheClientsMask) {
    feed({0xFF, 0xFB, 44});
    take();
    server.modemLinesChanged(0x30, 0x20);
    EXPECT_EQ(take(), (Bytes{0xFF, 0xFA, 44, 107, 0x21, 0xFF, 0xF0}));
    feed({0xFF, 0xFA, 44, 11, 0x22, 0xFF, 0xF0});  // only DSR and its delta
    EXPECT_EQ(take(), (Bytes{0xFF, 0xFA, 44, 111, 0x22, 0xFF, 0xF0, 0xFF, 0xFA, 44, 107, 0x20, 0xFF, 0xF0}));
    server.modemLinesChanged(0x20, 0x30);  // CTS alone: masked out
    EXPECT_EQ(take(), (Bytes{}));
    // State 0x10 and change 0x02 make 0x12, and the mask 0x22 leaves 0x02. A masked change is what
    // triggers the notice, even with no state bit left.
    server.modemLinesChanged(0x30, 0x10);
    EXPECT_EQ(take(), (Bytes{0xFF, 0xFA, 44, 107, 0x02, 0xFF, 0xF0}));
}

}  // namespace
}  // namespace ostrel::sim
