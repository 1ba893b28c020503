// The classic RAM downloader's download path: version, speed codes, start
// frame and flash detection, erase reports, data frames into flash (plain
// and compressed), the size and date trailer with the checksum, external
// RAM, the end of the flash and termination.
#include <zlib.h>

#include <filesystem>

#include "tests/integration/sim-classic/ClassicSession.h"

namespace ostrel::test {
namespace {

using ClassicDownload = ClassicSession;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Pad spaces up to a 4-byte address, then the 27-character text and a zero.
Bytes trailer(std::uint32_t address, const std::string& line) {
    // Unsigned wrap-around gives the distance to the next multiple of four. Address 0x103E9 leaves
    // a remainder of 1, so three spaces go first and the result is 3 + 27 + 1 = 31 bytes; an
    // aligned address gets no spaces.
    Bytes data((0u - address) % 4, ' ');
    std::string padded = line;
    // The resize also cuts a longer line, so the body is 27 characters for any input.
    padded.resize(27, ' ');
    const Bytes body = text(padded);
    data.insert(data.end(), body.begin(), body.end());
    data.push_back(0);
    return data;
}

Bytes compress(const Bytes& data) {
    // compressBound is zlib's worst case, so the buffer is large enough even for data that does
    // not shrink. compress2 reads size as the capacity and overwrites it with the real length; the
    // resize then drops the unused tail, which would otherwise be sent as data.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

TEST_F(ClassicDownload, VersionBytesAreTheGivenVersion) {
    startDownloader({"--classic-version", "3.2.5.0"});
    EXPECT_EQ(connect(), (Bytes{3, 2, 5, 0}));
}

struct RateCase {
    std::uint8_t code;
    std::uint32_t rate;  // 0: unknown code, refused
};

class ClassicRateCodes : public ClassicSession, public ::testing::WithParamInterface<RateCase> {};

TEST_P(ClassicRateCodes, SpeedCodeSwitchesTheLineAfterItsAnswer) {
    startDownloader();
    connect();
    // The port's rate is left alone after a refusal: the NAK and the ACK for the following code 7
    // are both read at the 2400 bit/s set by connect().
    if (GetParam().rate == 0) {
        exchange({GetParam().code}, {NAK});
        exchange({7}, {ACK});  // the downloader still waits for a code
        return;
    }
    // The ACK is read before the port changes its rate, and a second handshake then has to succeed
    // at the new one. Code 1 names 2400 bit/s, so there the rate stays as it was.
    changeRate(GetParam().code, GetParam().rate);
}

INSTANTIATE_TEST_SUITE_P(Codes, ClassicRateCodes,
                         ::testing::Values(RateCase{1, 2400}, RateCase{3, 9600}, RateCase{7, 115200},
                                           RateCase{8, 230400}, RateCase{9, 460800}, RateCase{10, 921600},
                                           RateCase{4, 0}),
                         [](const auto& tested) { return "code" + std::to_string(tested.param.code); });

// A 1001-byte plain binary at 0x10000: announced 1036 bytes, one erase
// step, one data frame, the trailer frame, end of download, checksum.
class ClassicSingleBinary : public ClassicSession, public ::testing::WithParamInterface<bool> {};

TEST_P(ClassicSingleBinary, ProgramsTheBinaryAndItsTrailerAndChecksThem) {
    const bool spoilLanes = GetParam();
    const std::uint32_t address = 0x10000;
    const Bytes binary = patternBytes(1001, 5);
    startDownloader();
    const Bytes detection = begin({1, {{1036, address}}, 0, 1, 0x05});
    // One byte for a known flash, the length of the name (15 characters), the name itself and one
    // size byte, in the order begin() collects them.
    Bytes expectedDetection{1, 15};
    const Bytes name = text("SIMFLASH 32MBIT");
    expectedDetection.insert(expectedDetection.end(), name.begin(), name.end());
    expectedDetection.push_back(16);
    EXPECT_EQ(detection, expectedDetection);
    EXPECT_EQ(erase(), std::vector<std::uint32_t>{address});

    // 1001 bytes fit into one frame of at most 1560. The 31-byte trailer has another length, so
    // sendData announces a new frame length before it.
    sendData(binary, 1560);
    const Bytes tail = trailer(address + 1001, "1001 01 02 24 10:00");
    sendData(tail, tail.size());
    endOfDownload();
    // The checksum is four XOR columns, byte i going into column i % 4. The trailer starts again
    // at column 0, although 1001 % 4 is 1, so it must not be joined to the binary before the
    // columns are formed.
    Bytes lanes(4, 0);
    for (std::size_t i = 0; i < binary.size(); ++i) lanes[i % 4] ^= binary[i];
    for (std::size_t j = 0; j < tail.size(); ++j) lanes[j % 4] ^= tail[j];
    // One flipped bit in one column must be enough for the answer 0x17 in place of ACK. The
    // session goes on after it, so terminate() has to work in both cases.
    if (spoilLanes) lanes[2] ^= 0x40;
    exchange(lanes, {static_cast<std::uint8_t>(spoilLanes ? 0x17 : ACK)});
    terminate();

    // output() closes the port and stops the simulator, so everything on the wire has to be
    // finished by now. The logged 1032 bytes are 1001 of binary and 31 of trailer, four fewer than
    // announced.
    const std::string log = output("commands.txt");
    EXPECT_NE(log.find("binary 1: 1032 bytes at 00010000 (announced 1036)"), std::string::npos) << log;
    EXPECT_NE(log.find("trailer \"1001 01 02 24 10:00\""), std::string::npos) << log;
    EXPECT_NE(log.find(spoilLanes ? "wrong" : "correct"), std::string::npos) << log;
    EXPECT_NE(log.find("terminate, reset"), std::string::npos) << log;
    const Bytes flash = flashImage();
    EXPECT_EQ(slice(flash, address, 1001), binary);
    EXPECT_EQ(slice(flash, address + 1001, tail.size()), tail);
    // The byte after the trailer is still in the erased state, so nothing was written beyond what
    // was sent.
    EXPECT_EQ(flash.at(address + 1001 + tail.size()), 0xFF);
}

INSTANTIATE_TEST_SUITE_P(Lanes, ClassicSingleBinary, ::testing::Values(false, true),
                         [](const auto& tested) { return std::string(tested.param ? "wrong" : "right"); });

// Three binaries, the second compressed: each goes to its announced
// address; no trailer and no checksum.
TEST_F(ClassicDownload, ThreeBinariesOneOfThemCompressed) {
    const Bytes first = patternBytes(3000, 1), second = patternBytes(5000, 2), third = patternBytes(100, 3);
    startDownloader();
    // Each slot announces 32 bytes more than its data. The second one announces the inflated size,
    // 5000 + 32, not the length of the compressed stream.
    begin({3, {{3032, 0x0}, {5032, 0x20000}, {132, 0x40000}}, 0, 0, 0x45});
    EXPECT_EQ(erase(), (std::vector<std::uint32_t>{0x0, 0x20000, 0x40000}));
    // Two frames, 1560 and 1440 bytes. The end of download after each binary moves the module on
    // to the next announced address.
    sendData(first, 1560);
    endOfDownload();
    // The chunks cut the compressed stream by length alone, so a frame border may fall anywhere in
    // it.
    sendData(compress(second), 1024);
    endOfDownload();
    sendData(third, 1560);
    endOfDownload();
    terminate();
    const std::string log = output("commands.txt");
    EXPECT_NE(log.find("binary 2: "), std::string::npos);
    EXPECT_NE(log.find("inflated to 5000"), std::string::npos) << log;
    const Bytes flash = flashImage();
    EXPECT_EQ(slice(flash, 0, 3000), first);
    EXPECT_EQ(slice(flash, 0x20000, 5000), second);
    EXPECT_EQ(slice(flash, 0x40000, 100), third);
}

// Data may reach the last byte of the flash; a byte beyond it fails.
struct EndCase {
    std::size_t beyond;  // bytes past the end of the flash
    std::uint8_t lastAnswer;
};

class ClassicFlashEnd : public ClassicSession, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ClassicFlashEnd, LastChunkAtTheEndOfTheFlash) {
    // 262144 - 2000 = 260144. The first frame ends at 261704, which leaves room for 440 bytes: the
    // second frame fills them exactly or has 441 and runs over by one.
    const std::uint32_t flashSize = 256 * 1024, address = flashSize - 2000;
    const Bytes binary = patternBytes(2000 + GetParam().beyond, 7);
    startDownloader({"--flash-size", "256K"});
    begin({1, {{static_cast<std::uint32_t>(binary.size()), address}}, 0, 0, 0x01});
    erase();
    frameLength(1560);
    // dataFrame is called directly because sendData accepts no answer but 0xD0.
    ASSERT_EQ(dataFrame(slice(binary, 0, 1560)), 0xD0);
    frameLength(binary.size() - 1560);
    // The count is larger than what is left; slice() cuts it at the end of the binary.
    EXPECT_EQ(dataFrame(slice(binary, 1560, binary.size())), GetParam().lastAnswer);
    if (GetParam().lastAnswer == 0xD0) {
        EXPECT_EQ(slice(flashImage(), address, 2000), binary);
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ClassicFlashEnd, ::testing::Values(EndCase{0, 0xD0}, EndCase{1, 0xD5}),
                         [](const auto& tested) { return "beyond" + std::to_string(tested.param.beyond); });

TEST_F(ClassicDownload, ProgrammedFlashMustBeErasedFirst) {
    startDownloader({"--flash-file", dir.write("zeros.bin", std::string(64, '\0'))});
    begin({1, {{8, 0x0}}, 0, 0, 0x01});
    // The frame length stays set across the refusal and the erase, so the same frame can be
    // repeated without announcing it again.
    frameLength(8);
    EXPECT_EQ(dataFrame(patternBytes(8, 1)), 0xD5);
    erase();
    EXPECT_EQ(dataFrame(patternBytes(8, 1)), 0xD0);
}

TEST_F(ClassicDownload, ExternalRamProgramLeavesTheFlashAlone) {
    startDownloader();
    // No erase takes place. The program takes over after the end of download, hence the silence,
    // and the default flash of 4 MiB must still be blank throughout.
    begin({1, {{64, 0x0}}, 0, 0, 0x81});
    sendData(patternBytes(64, 4), 64);
    endOfDownload();
    expectSilence();
    const std::string log = output("commands.txt");
    EXPECT_NE(log.find("program running in external RAM"), std::string::npos);
    EXPECT_EQ(flashImage(), Bytes(4u << 20, 0xFF));
}

// With --swap the termination of a job with the reset flag takes the
// module off the line (its flash kept as module 0 of the slot); without
// the flag the module stays.
TEST_F(ClassicDownload, OnlyATerminationWithResetSwapsTheModule) {
    for (const std::uint8_t reset : {0, 1}) {
        SCOPED_TRACE(reset);
        std::filesystem::remove_all(dir.path());
        currentLength_ = 0;
        startDownloader({"--swap", "600000"});
        begin({1, {{64, 0x0}}, 0x01, reset, 0x01});
        erase();
        sendData(patternBytes(64, 4), 64);
        endOfDownload();
        terminate();
        EXPECT_EQ(port->dsrNow(), reset == 0);
        const std::string leftFlash = TempDir::read(dir.file("module0-0.flash.bin"));
        EXPECT_EQ(leftFlash.empty(), reset == 0);
        if (reset != 0) {
            EXPECT_EQ(slice(Bytes(leftFlash.begin(), leftFlash.end()), 0, 64), patternBytes(64, 4));
        }
    }
}

struct EraseCase {
    std::uint8_t flags;
    const char* flashSize;
    std::size_t steps;
    std::uint32_t firstAddress;
};

class ClassicEraseFlags : public ClassicSession, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(ClassicEraseFlags, EraseReportsOneAddressPerStep) {
    startDownloader({"--flash-size", GetParam().flashSize});
    begin({0, {}, GetParam().flags, 0, 0});
    const auto addresses = erase();
    // This has to be a fatal check: front() on an empty vector would be undefined.
    ASSERT_EQ(addresses.size(), GetParam().steps);
    EXPECT_EQ(addresses.front(), GetParam().firstAddress);
}

INSTANTIATE_TEST_SUITE_P(Flags, ClassicEraseFlags,
                         ::testing::Values(EraseCase{0x01, "1M", 16, 0x0},     // whole flash
                                           EraseCase{0x02, "1M", 2, 0xC0000},  // objects area
                                           EraseCase{0x10, "1M", 2, 0xE0000},  // customization area
                                           EraseCase{0x12, "1M", 4, 0xC0000},
                                           EraseCase{0x01, "32M", 171, 0x0}),  // 512 sectors, 3 a step
                         [](const auto& tested) {
                             return caseName("flags" + std::to_string(tested.param.flags) + "_" +
                                             tested.param.flashSize);
                         });

}  // namespace
}  // namespace ostrel::test
