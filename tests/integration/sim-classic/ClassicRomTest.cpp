// The classic boot ROMs: boot frame and packets (Hornbeam, Spruce), speed
// byte and XMODEM (Linden), the program check and the hand-over to the RAM
// downloader at 2400 bit/s.
#include <numeric>

#include "tests/integration/sim-classic/ClassicSession.h"

namespace ostrel::test {
namespace {

Bytes bootFrame(std::uint8_t code) { return {0x28, 0x02, 0x53, code, static_cast<std::uint8_t>(0x53 ^ 0x02 ^ code)}; }

Bytes xmodemBlock(std::uint8_t number, const Bytes& image, std::size_t at) {
    // The block number is followed by its complement: 1 by 0xFE, 2 by 0xFD.
    Bytes block{0x01, number, static_cast<std::uint8_t>(0xFF - number)};
    Bytes data = slice(image, at, 128);
    // slice() returns fewer bytes at the end of the image, and the zeros restore the fixed block
    // size. With 129 bytes, the second block holds one image byte and 127 zeros. The sum below
    // covers the padding too.
    data.resize(128, 0x00);
    block.insert(block.end(), data.begin(), data.end());
    block.push_back(static_cast<std::uint8_t>(std::accumulate(data.begin(), data.end(), 0u)));
    return block;
}

// A test starts the ROM, wakes it, loads an image and then checks who answers. Both wake-ups leave
// the port at the fast rate, which the load needs; expectDownloader() goes back to 2400 bit/s
// because the program that takes over starts there.
class ClassicRom : public ClassicSession {
protected:
    void startRom(const std::string& cpu, std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--personality", "classic-rom", "--classic-cpu", cpu});
        start(options);
    }
    void wakeByBootFrame(std::uint8_t code, std::uint32_t rate) {
        port->setFormat(2400);
        // The boot frame is acknowledged at 2400 bit/s, so the answer must be read before the port
        // changes its rate. With the speed byte it is the other way round: its NAK comes at the
        // new rate.
        exchange(bootFrame(code), {ACK});
        port->setFormat(rate);
    }
    // Packets of up to 32 bytes, each acknowledged, then 0x00 0x00.
    void packetLoad(const Bytes& image) {
        for (std::size_t at = 0; at < image.size(); at += 32) {
            // The length byte counts the data alone. 33 bytes become a packet of 32 and a packet
            // of 1, and the XOR covers the length byte as well.
            Bytes packet{static_cast<std::uint8_t>(std::min<std::size_t>(32, image.size() - at))};
            const Bytes data = slice(image, at, 32);
            packet.insert(packet.end(), data.begin(), data.end());
            exchange(withXor(packet), {ACK});
        }
        // The end mark is a packet of length zero with its XOR, which is zero too. No answer is
        // read for it.
        port->write({0x00, 0x00});
    }
    void wakeBySpeedByte(char digit, std::uint32_t rate) {
        port->setFormat(2400);
        port->write({static_cast<std::uint8_t>(digit)});
        port->setFormat(rate);
        ASSERT_EQ(read(1), Bytes{NAK});
    }
    void xmodemLoad(const Bytes& image) {
        std::uint8_t number = 1;
        // Numbers start at 1, and the 8-bit counter wraps to 0 after 255.
        for (std::size_t at = 0; at < image.size(); at += 128) exchange(xmodemBlock(number++, image, at), {ACK});
        exchange({0x04}, {ACK});
    }
    // The downloader that took over answers at 2400 bit/s.
    void expectDownloader() {
        port->setFormat(2400);
        handshake();
        EXPECT_EQ(read(4), (Bytes{1, 0, 0, 1}));
    }
};

struct LoadCase {
    const char* cpu;
    std::uint8_t code;
    std::uint32_t rate;
    std::size_t imageSize;
};

class ClassicRomLoad : public ClassicRom, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ClassicRomLoad, LoadsTheDownloaderAndHandsOverAt2400) {
    const LoadCase& c = GetParam();
    const Bytes image = patternBytes(c.imageSize, 3);
    // The simulator compares the loaded program with this file, so it has to exist before the ROM
    // starts.
    const std::string path = dir.write("dwl.bin", std::string(image.begin(), image.end()));
    startRom(c.cpu, {"--classic-downloader", path});
    if (std::string(c.cpu) == "linden") {
        // The speed byte is an ASCII digit, code 7 being sent as '7', so this path can carry codes
        // up to 9. The boot frame holds the code as a binary number, as the 10 for Spruce
        // requires.
        wakeBySpeedByte(static_cast<char>('0' + c.code), c.rate);
        xmodemLoad(image);
    } else {
        wakeByBootFrame(c.code, c.rate);
        packetLoad(image);
    }
    expectDownloader();
    const std::string log = output("commands.txt");
    // The log gives the size of the file, not of the transfer: for 129 bytes XMODEM carries 256.
    EXPECT_NE(log.find("boot: downloader " + path + " running (" + std::to_string(c.imageSize) + " bytes)"),
              std::string::npos)
        << log;
}

INSTANTIATE_TEST_SUITE_P(Cpus, ClassicRomLoad,
                         ::testing::Values(LoadCase{"hornbeam", 7, 115200, 33},  // 32 + 1 bytes
                                           LoadCase{"spruce", 10, 921600, 64},
                                           LoadCase{"linden", 7, 115200, 129},  // two blocks, zero-padded
                                           LoadCase{"linden", 3, 9600, 128}),   // one block
                         [](const auto& tested) {
                             return caseName(std::string(tested.param.cpu) + "_" +
                                             std::to_string(tested.param.imageSize));
                         });

TEST_F(ClassicRom, RamApplicationRunsAndTheModuleStaysSilent) {
    const Bytes app = patternBytes(40, 9);
    const std::string path = dir.write("app.bin", std::string(app.begin(), app.end()));
    startRom("hornbeam", {"--classic-ram-app", path});
    wakeByBootFrame(7, 115200);
    packetLoad(app);
    port->setFormat(2400);
    port->write({0x5A});
    expectSilence();
    EXPECT_NE(output("commands.txt").find("boot: RAM application " + path + " running (40 bytes)"), std::string::npos);
}

TEST_F(ClassicRom, AnUnexpectedProgramHaltsTheRom) {
    const Bytes expected = patternBytes(40, 9);
    startRom("hornbeam", {"--classic-downloader", dir.write("dwl.bin", std::string(expected.begin(), expected.end()))});
    wakeByBootFrame(7, 115200);
    // Same length, but each byte is one higher than expected, so only a comparison of the contents
    // can tell the two apart. The packets themselves are still acknowledged; the halt follows the
    // end mark.
    packetLoad(patternBytes(40, 10));
    port->setFormat(2400);
    port->write({0x5A});
    expectSilence();
    EXPECT_NE(output("commands.txt").find("boot: halted: "), std::string::npos);
}

// An autodetecting host sends the speed byte first: a Hornbeam ROM ignores
// it and answers the boot frame that follows.
TEST_F(ClassicRom, HornbeamIgnoresTheSpeedByteOfAnAutodetection) {
    startRom("hornbeam");
    port->setFormat(2400);
    port->write({'7'});
    port->setFormat(115200);
    expectSilence();
    wakeByBootFrame(7, 115200);
    // No downloader file was named at the start, so even these five bytes are taken as the
    // downloader.
    packetLoad(patternBytes(5, 1));
    expectDownloader();
}

TEST_F(ClassicRom, HandsetWakesOnlyAfterTheByte0xFFAt300) {
    startRom("hornbeam", {"--classic-needs-ff"});
    port->setFormat(2400);
    // A valid boot frame, yet without the preceding 0xFF it gets no answer. The same frame is
    // acknowledged once 0xFF has been sent at 300 bit/s.
    port->write(bootFrame(7));
    expectSilence();
    port->setFormat(300);
    port->write({0xFF});
    wakeByBootFrame(7, 115200);
}

// An incomplete packet is dropped after 50 ms of quiet, so that the host's
// next try meets a packet boundary: the rest of a boot frame completes it
// only when it follows in time.
TEST_F(ClassicRom, QuietDropsAnIncompleteBootFrame) {
    const struct {
        milliseconds gap;
        Bytes answer;
    } cases[] = {{milliseconds(40), {ACK}}, {milliseconds(60), {}}};
    for (const auto& [gap, answer] : cases) {
        startRom("hornbeam");
        port->setFormat(2400);
        const Bytes frame = bootFrame(7);
        port->write(slice(frame, 0, 2));
        expectSilence(gap);
        port->write(slice(frame, 2, 3));
        EXPECT_EQ(port->readFor(milliseconds(150)), answer) << "after " << gap.count() << " ms";
    }
}

TEST_F(ClassicRom, UnansweredWakeUpsLetTheHostTryAgain) {
    startRom("linden", {"--classic-fault", "mute@wake=1+2"});
    // The rule mutes the first and second wake-up. Each attempt returns to 2400 bit/s for the
    // speed byte, and the third one gets its NAK.
    for (int attempt = 0; attempt < 2; ++attempt) {
        port->setFormat(2400);
        port->write({'7'});
        port->setFormat(115200);
        expectSilence();
    }
    wakeBySpeedByte('7', 115200);
}

TEST_F(ClassicRom, BadPacketsAndBlocksAreRefused) {
    startRom("hornbeam");
    wakeByBootFrame(7, 115200);
    // 3 ^ 1 ^ 2 ^ 3 is 3, so the inverted check byte is 0xFC. After the NAK the ROM must still
    // accept the same packet with the right check.
    Bytes bad = withXor({3, 1, 2, 3});
    bad.back() ^= 0xFF;
    exchange(bad, {NAK});
    exchange(withXor({3, 1, 2, 3}), {ACK});
}

}  // namespace
}  // namespace ostrel::test
