// The "(" boot ROMs of families 1, 3, 7 and 8: wake-up, speed packets,
// program blocks, and the hand-over to the downloader.
#include "tests/integration/sim-boot/BootTestSupport.h"

namespace ostrel::test {
namespace {

// One run of the parameterised test. speed is what the port changes to once speedPacket is
// acknowledged, so it must agree with the packet's rate code: 6 for 57600, 7 for 115200, 8 for
// 230400, 9 for 460800.
struct RomCase {
    const char* family;
    std::uint32_t wakeSpeed;
    Bytes speedPacket;
    std::uint32_t speed;
    bool lineRate = false;  // bytes paced at the baud rate
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RomCase;
// otherwise failures would show the parameter as raw bytes.
void PrintTo(const RomCase& c, std::ostream* out) {
    *out << "family " << c.family << (c.lineRate ? ", line rate" : "");
}

class RomBootTest : public BootSimTest, public ::testing::WithParamInterface<RomCase> {};
using RomBlockTest = BootSimTest;

TEST_P(RomBootTest, WakesAgreesSpeedTakesBlocksAndStartsTheDownloader) {
    const RomCase& c = GetParam();
    const Bytes program = programBytes(70, 3);
    std::vector<std::string> options = {"--family", c.family, "--expect-downloader", file("dwlder.bin", program)};
    if (c.lineRate) options.push_back("--line-rate");
    start(options);

    port->setFormat(c.wakeSpeed);
    port->write({0x28});
    port->write({0x28});
    EXPECT_EQ(read(1), Bytes{NAK});
    expectSilence();  // the two calls are one wake-up

    exchange(c.speedPacket, ACK);
    port->setFormat(c.speed);
    sendInBlocks(program);  // 32, 32 and 6 bytes, then 0x00 0x00
    expectSilence();        // the empty block has no answer

    expectDownloaderAt115200();
    EXPECT_NE(commandLog().find("boot: downloader " + dir.file("dwlder.bin") + " running in external RAM (70 bytes)"),
              std::string::npos);
}

// Family 7 takes the two-byte packet without the 0x43 part, while family 3 wakes at 4800 and has
// 0x02 after 0x43 where families 1 and 8 have 0x01.
INSTANTIATE_TEST_SUITE_P(Families, RomBootTest,
                         ::testing::Values(RomCase{"8", 2400, counted({0x53, 7, 0x43, 0x01}), 115200},
                                           RomCase{"1", 2400, counted({0x53, 9, 0x43, 0x01}), 460800},
                                           RomCase{"3", 4800, counted({0x53, 8, 0x43, 0x02}), 230400},
                                           RomCase{"7", 2400, counted({0x53, 7}), 115200},
                                           RomCase{"8", 2400, counted({0x53, 6, 0x43, 0x01}), 57600, true}),
                         [](const auto& test) {
                             // Names must be unique within the suite and free of spaces. Family 8
                             // occurs twice, so the suffix separates Family8 from
                             // Family8AtLineRate.
                             const RomCase& c = test.param;
                             return std::string("Family") + c.family + (c.lineRate ? "AtLineRate" : "");
                         });

// What the host's probe of family 1 meets on the older ROM: the newer
// speed packet refused, 0x54 0x05, then the older packet at 115200 at most.
TEST_F(RomBlockTest, OlderRomRefusesTheNewerPacketAndTakesTheOlderOne) {
    start({"--family", "7"});
    port->setFormat(2400);
    exchange({0x28}, NAK);
    exchange(counted({0x53, 8, 0x43, 0x01}), NAK);
    port->write({0x54, 0x05});
    expectSilence();
    exchange(counted({0x53, 8}), NAK);  // 230400 is beyond the older ROM
    // Taken without another wake-up: the two refusals and the unanswered 0x54 0x05 leave the ROM
    // awake and waiting for a speed packet.
    exchange(counted({0x53, 7}), ACK);
}

TEST_F(RomBlockTest, SpeedPacketsOfAnotherRomAreRefused) {
    struct Refusal {
        const char* family;
        std::uint32_t wakeSpeed;
        Bytes packet;
    };
    Bytes badCheck = counted({0x53, 7, 0x43, 0x01});
    badCheck.back() ^= 0x01;
    const std::vector<Refusal> refusals = {
        {"8", 2400, counted({0x53, 7})},               // the older layout
        {"8", 2400, counted({0x53, 7, 0x43, 0x02})},   // family 3's mark
        {"3", 4800, counted({0x53, 7, 0x43, 0x01})},   // family 8's mark
        {"8", 2400, counted({0x53, 10, 0x43, 0x01})},  // no such rate code
        {"8", 2400, badCheck},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(std::string("family ") + r.family);
        start({"--family", r.family});
        port->setFormat(r.wakeSpeed);
        exchange({0x28}, NAK);
        exchange(r.packet, NAK);
    }
}

// Asleep, the ROM hears only "(" at its own speed.
TEST_F(RomBlockTest, SleepingRomHearsOnlyItsCallAtItsSpeed) {
    start({"--family", "3"});
    port->setFormat(2400);
    port->write({0x28});
    expectSilence();
    port->setFormat(4800);
    port->write({0x37, 0x02, 0x53});
    expectSilence();
    // Fourteen calls in a row are one wake-up: a single NAK comes, and the silence after it shows
    // that no more follow.
    port->write(Bytes(14, 0x28));
    EXPECT_EQ(read(1), Bytes{NAK});
    expectSilence();
}

TEST_F(RomBlockTest, BlockBeyondTheExternalRamIsRefused) {
    // 64 bytes hold exactly two full blocks, so a third block of a single byte is already too
    // much. It is sent twice to show that the refusal lasts.
    start({"--family", "8", "--external-ram", "64"});
    port->setFormat(2400);
    exchange({0x28}, NAK);
    // Rate code 1 needs no setFormat() after it: the blocks go on at 2400.
    exchange(counted({0x53, 1, 0x43, 0x01}), ACK);
    exchange(counted(programBytes(32, 1)), ACK);
    exchange(counted(programBytes(32, 2)), ACK);
    exchange(counted({1}), NAK);
    exchange(counted({1}), NAK);
}

TEST_F(RomBlockTest, CorruptBlockIsRefusedAndItsRepeatTaken) {
    const Bytes program = programBytes(40, 9);
    start({"--family", "8", "--expect-downloader", file("d.bin", program)});
    port->setFormat(2400);
    exchange({0x28}, NAK);
    exchange(counted({0x53, 1, 0x43, 0x01}), ACK);
    Bytes first = counted(slice(program, 0, 32));
    // Index 0 is the count, so this damages program byte 4 while the check byte keeps its old
    // value, and the XOR no longer matches.
    first[5] ^= 0x40;
    exchange(first, NAK);
    // Starts again from byte 0. The downloader answers only if the program matches the expected
    // file, so the refused block must have left nothing behind.
    sendInBlocks(program);
    expectDownloaderAt115200();
}

TEST_F(RomBlockTest, UnexpectedProgramIsNotStarted) {
    start({"--family", "8", "--expect-downloader", file("d.bin", programBytes(40, 1))});
    port->setFormat(2400);
    exchange({0x28}, NAK);
    exchange(counted({0x53, 1, 0x43, 0x01}), ACK);
    Bytes other = programBytes(40, 1);
    // Byte 33 is the second byte of the second block. The check is computed over the altered data,
    // so both blocks are acknowledged and the difference shows only when the whole program is
    // compared.
    other[33] ^= 0xFF;
    sendInBlocks(other);
    port->setFormat(115200);
    // Written by hand because expectDownloaderAt115200() would demand an acknowledgement, and a
    // halted module gives none.
    port->write(counted({1, 0, 0, 1, 1, 0, 0, 0, 0}));
    expectSilence();
    EXPECT_NE(commandLog().find("boot: halted: the program received (40 bytes) is none of the expected; against " +
                                dir.file("d.bin") + " (40 bytes) it differs from byte 33"),
              std::string::npos);
}

}  // namespace
}  // namespace ostrel::test
