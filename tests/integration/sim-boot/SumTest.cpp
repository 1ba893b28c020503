// The sum-checked boot ROM of family 10: CTS following RTS, packets closed by
// the sum check pair, the first stage with its Adler-32, and the block
// protocol of the stage that follows.
#include "tests/integration/sim-boot/BootTestSupport.h"

namespace ostrel::test {
namespace {

Bytes packet(std::uint8_t type, std::uint32_t value) { return withSumPair(concat({type}, little32(value))); }

std::uint32_t adler(const Bytes& bytes) {
    return static_cast<std::uint32_t>(::adler32(1, bytes.data(), static_cast<uInt>(bytes.size())));
}

class SumBoot : public BootSimTest {
protected:
    void wakeAt(std::uint8_t code, std::uint32_t speed) {
        port->setFormat(2400);
        port->setRts(true);
        exchange(packet(0x02, 0xFFFFFFFF), NAK);
        exchange(packet(0x02, code), ACK);
        port->setFormat(speed);
    }

    // The stage in packets of 128 bytes, each size change announced first.
    void sendStage(const Bytes& stage) {
        std::size_t size = 0;
        for (std::size_t at = 0; at < stage.size(); at += 128) {
            const Bytes chunk = slice(stage, at, 128);
            if (chunk.size() != size) {
                size = chunk.size();
                exchange(packet(0x01, static_cast<std::uint32_t>(size)), ACK);
            }
            exchange(withSumPair(concat({0x16}, chunk)), ACK);
        }
    }
};

TEST_F(SumBoot, CtsFollowsRts) {
    start({"--family", "10"});
    port->setRts(true);
    EXPECT_TRUE(port->waitCts(true));
    port->setRts(false);
    EXPECT_TRUE(port->waitCts(false));
    port->setRts(true);
    EXPECT_TRUE(port->waitCts(true));
}

TEST_F(SumBoot, FirstStageThenTheDownloaderInBlocks) {
    const Bytes stage = programBytes(1824, 40);  // 14 packets of 128 bytes and one of 32
    const Bytes downloader = programBytes(90, 2);
    start({"--family", "10", "--expect-first-stage", file("stage.bin", stage), "--expect-downloader",
           file("egret.bin", downloader)});
    wakeAt(8, 460800);
    sendStage(stage);
    exchange(packet(0x04, adler(stage)), ACK);
    exchange(counted({0x53, 9, 0x43, 0x01}), ACK);
    sendInBlocks(downloader);
    expectDownloaderAt115200();
    EXPECT_NE(commandLog().find("running in external RAM (90 bytes)"), std::string::npos);
}

TEST_F(SumBoot, WrongCheckPairOrAdlerIsRefused) {
    const Bytes stage = programBytes(1824, 40);
    start({"--family", "10"});
    wakeAt(6, 115200);
    Bytes broken = packet(0x01, 128);
    broken.back() ^= 0x01;
    exchange(broken, NAK);
    sendStage(stage);
    exchange(packet(0x04, adler(stage) ^ 1), NAK);
    exchange(packet(0x04, adler(stage)), ACK);
}

}  // namespace
}  // namespace ostrel::test
