// The baseband loader of families 4 and 5: announcement, "D" call and echo,
// one-letter commands, the memory map with its external RAM controller, and
// the jump that starts the program.
#include "tests/integration/sim-boot/BootTestSupport.h"

namespace ostrel::test {
namespace {

constexpr std::uint8_t O = 'O';

Bytes command(char letter, std::uint32_t value) { return concat({static_cast<std::uint8_t>(letter)}, little32(value)); }

// 'L', words - 1, the data padded to whole words.
Bytes loadBlock(Bytes data) {
    data.resize((data.size() + 3) / 4 * 4, 0);
    return concat({'L', static_cast<std::uint8_t>(data.size() / 4 - 1)}, data);
}

Bytes controllerSetup(std::uint32_t mode) {
    return concat(concat(little32(mode), little32(0x805)), concat(little32(0x805), little32(0)));
}

class BasebandBoot : public BootSimTest {
protected:
    // The announcement, the call and its echo, and 0x54 0x00.
    void sync() {
        port->setFormat(115200, RawComPort::PARITY_EVEN);
        ASSERT_EQ(read(2), (Bytes{0x81, 0x81}));
        port->write({'D'});
        Bytes echo;
        while ((echo = read(1)) == Bytes{0x81}) {
        }
        ASSERT_EQ(echo, Bytes{'D'});
        exchange({0x54, 0x00}, O);
    }

    // Speed, query, and the record described back.
    void setSpeed(std::uint8_t code, std::uint32_t speed) {
        exchange({'R', code}, O);
        port->setFormat(speed, RawComPort::PARITY_EVEN);
        port->write({'Q'});
        const Bytes record = read(16);
        ASSERT_EQ(record.size(), 16u);
        exchange(concat(command('D', 0), record), O);
    }

    void load(const Bytes& program) {
        for (std::size_t at = 0; at < program.size(); at += 128) exchange(loadBlock(slice(program, at, 128)), O);
    }
};

TEST_F(BasebandBoot, Family4LoadsIntoExternalRamAndHandsOverWithTwoStopBits) {
    const Bytes program = programBytes(148, 21);  // 128 bytes, then a block of 22 bytes whose second byte is 4
    EXPECT_EQ(loadBlock(Bytes(20, 1)).size(), 22u);
    start({"--family", "4", "--expect-downloader", file("lark.bin", program)});
    sync();
    setSpeed(6, 460800);
    exchange(command('S', 0x30000000), O);
    exchange(loadBlock(controllerSetup(1)), O);
    exchange(command('S', 0x18000000), O);
    load(program);
    exchange(command('S', 0x18000000), O);
    port->write({'J'});
    expectDownloaderAt115200(RawComPort::STOP_TWO);
    EXPECT_NE(commandLog().find("running in external RAM (148 bytes)"), std::string::npos);
}

TEST_F(BasebandBoot, Family5LoadsIntoInternalRam) {
    const Bytes program = programBytes(200, 8);
    start({"--family", "5", "--expect-downloader", file("plover.bin", program)});
    sync();
    setSpeed(4, 115200);
    exchange(command('S', 0), O);
    load(program);
    exchange(command('S', 0), O);
    port->write({'J'});
    expectDownloaderAt115200();
    EXPECT_NE(commandLog().find("running in internal RAM (200 bytes)"), std::string::npos);
}

TEST_F(BasebandBoot, Family5ReadiesItsExternalRamWithItsOwnWords) {
    const Bytes application = programBytes(1000, 8);
    start({"--family", "5", "--expect-ram-app", file("app.bin", application)});
    sync();
    setSpeed(4, 115200);
    exchange(command('S', 0xBC000000), O);
    exchange(loadBlock(controllerSetup(1)), O);  // family 4's words leave the external RAM off
    exchange(command('S', 0x90000000), O);
    exchange(loadBlock(Bytes(4, 1)), NAK);
    exchange(command('S', 0xBC000000), O);
    exchange(loadBlock(controllerSetup(4)), O);
    exchange(command('S', 0x90000000), O);
    load(application);
    exchange(command('S', 0x90000000), O);
    port->write({'J'});
    expectSilence();
    EXPECT_NE(commandLog().find("running in external RAM (1000 bytes)"), std::string::npos);
}

TEST_F(BasebandBoot, LoadsOutsideUsableRamAndWrongRecordsAreRefused) {
    start({"--family", "4", "--internal-ram", "64"});
    sync();
    exchange({'R', 9}, NAK);                                  // no such speed code
    exchange(concat(command('D', 0), Bytes(16, 0x55)), NAK);  // not the queried record
    exchange(command('S', 0x18000000), O);
    exchange(loadBlock(Bytes(8, 1)), NAK);  // controller not set up yet
    exchange(command('S', 0x0C000000), O);
    exchange(loadBlock(Bytes(64, 1)), O);
    exchange(loadBlock(Bytes(4, 1)), NAK);  // past the internal RAM
    exchange(command('S', 0x40000000), O);
    port->write({'J'});  // nothing was loaded there
    expectSilence();
    EXPECT_NE(commandLog().find("boot: halted: jump to 0x40000000, where no program was loaded"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::test
