// The XMODEM boot ROM of family 2: the rate code, the receiver's NAK once the
// host follows, 132-byte blocks, and the first stage that loads the program
// into external RAM.
#include "tests/integration/sim-boot/BootTestSupport.h"

namespace ostrel::test {
namespace {

using XmodemTest = BootSimTest;

Bytes xmodemBlock(std::uint8_t number, const Bytes& program, std::size_t at) {
    Bytes block{0x01, number, static_cast<std::uint8_t>(0xFF - number)};
    std::uint8_t sum = 0;
    for (std::size_t i = at; i < at + 128; ++i) {
        const std::uint8_t b = i < program.size() ? program[i] : 0;
        block.push_back(b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    block.push_back(sum);
    return block;
}

class XmodemBoot : public BootSimTest {
protected:
    // Rate code at 2400 bit/s; the NAK comes once the host runs at 115200.
    void wake() {
        port->setFormat(2400);
        port->write({'7'});
        port->setFormat(115200);
        ASSERT_EQ(read(1), Bytes{NAK});
    }

    void sendByXmodem(const Bytes& program) {
        std::uint8_t number = 1;
        for (std::size_t at = 0; at < program.size(); at += 128) exchange(xmodemBlock(number++, program, at), ACK);
        exchange({0x04}, ACK);
    }
};

TEST_F(XmodemBoot, ProgramSentDirectlyRunsFromInternalRam) {
    const Bytes program = programBytes(300, 5);  // three blocks, the last one zero-filled after 44 bytes
    start({"--family", "2", "--expect-ram-app", file("app.bin", program)});
    wake();
    sendByXmodem(program);
    expectSilence();
    EXPECT_NE(
        commandLog().find("boot: RAM application " + dir.file("app.bin") + " running in internal RAM (300 bytes)"),
        std::string::npos);
}

TEST_F(XmodemBoot, FirstStageLoadsTheDownloaderIntoExternalRam) {
    const Bytes stage = programBytes(1440, 77);
    const Bytes downloader = programBytes(100, 11);
    start({"--family", "2", "--expect-first-stage", file("stage.bin", stage), "--expect-downloader",
           file("d.bin", downloader)});
    wake();
    sendByXmodem(stage);
    exchange(counted({0x53, 9, 0x43, 0x01}), ACK);
    port->setFormat(460800);
    sendInBlocks(downloader);
    expectDownloaderAt115200();
    const std::string log = commandLog();
    EXPECT_NE(log.find("boot: first stage running"), std::string::npos);
    EXPECT_NE(log.find("running in external RAM (100 bytes)"), std::string::npos);
}

TEST_F(XmodemBoot, FaultyOrOutOfOrderBlocksAreRefused) {
    start({"--family", "2"});
    wake();
    const Bytes program = programBytes(256, 1);
    Bytes badSum = xmodemBlock(1, program, 0);
    badSum.back() ^= 0x01;
    exchange(badSum, NAK);
    exchange(xmodemBlock(2, program, 128), NAK);
    exchange(xmodemBlock(1, program, 0), ACK);
    exchange(xmodemBlock(1, program, 0), ACK);  // a repeat is acknowledged and dropped
    exchange(xmodemBlock(2, program, 128), ACK);
}

TEST_F(XmodemBoot, TransferBeyondTheInternalRamIsRefused) {
    start({"--family", "2", "--internal-ram", "256"});
    wake();
    const Bytes program = programBytes(384, 1);
    exchange(xmodemBlock(1, program, 0), ACK);
    exchange(xmodemBlock(2, program, 128), ACK);
    exchange(xmodemBlock(3, program, 256), NAK);
}

}  // namespace
}  // namespace ostrel::test
