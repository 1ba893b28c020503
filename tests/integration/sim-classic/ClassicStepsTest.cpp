// The classic downloader's other steps: EEPROM parameter frames,
// customization blocks placed by the module, and the flash upload with its
// checked data frames.
#include "tests/integration/sim-classic/ClassicSession.h"

namespace ostrel::test {
namespace {

using ClassicSteps = ClassicSession;

// 0x0E, n + 6, identifier, n, 0x00, data, XOR.
Bytes eepromFrame(std::uint16_t identifier, const Bytes& data) {
    Bytes frame{0x0E,
                static_cast<std::uint8_t>(data.size() + 6),
                static_cast<std::uint8_t>(identifier),
                static_cast<std::uint8_t>(identifier >> 8),
                static_cast<std::uint8_t>(data.size()),
                static_cast<std::uint8_t>(data.size() >> 8),
                0x00};
    frame.insert(frame.end(), data.begin(), data.end());
    return withXor(frame);
}

TEST_F(ClassicSteps, EepromParametersAreStoredInOrder) {
    startDownloader();
    begin({0, {}, 0, 0, 0x02});
    exchange(eepromFrame(0x4123, {1, 2, 3, 4}), {ACK});
    Bytes spoilt = eepromFrame(0x0007, {9});
    spoilt.back() ^= 0x01;
    exchange(spoilt, {NAK});
    // 246 data bytes give a length byte of 252 and a frame of 246 + 8 = 254 bytes.
    exchange(eepromFrame(0x0007, patternBytes(246, 1)), {ACK});  // the largest: a 254-byte frame
    exchange({0x1F}, {ACK});
    const std::string stored = output("eeprom.txt");
    // Eight hex digits, a space, four bytes in hex and the line end make 18 characters, so the
    // second parameter's line starts at 18.
    EXPECT_EQ(stored.substr(0, 18), "00004123 01020304\n");
    EXPECT_EQ(stored.substr(18, 9), "00000007 ");
}

// kind, 0x07, 0x00, size (big-endian), XOR.
Bytes beginBlock(std::uint8_t kind, std::uint32_t size) {
    Bytes message{kind, 0x07, 0x00};
    putBig32(message, size);
    return withXor(message);
}

Bytes accepted(std::uint32_t address) {
    Bytes answer{ACK, 0xC1, 0x00};
    // The closing byte is a fixed zero, not an XOR over the answer.
    putBig32(answer, address);
    answer.push_back(0x00);
    return answer;
}

TEST_F(ClassicSteps, CustomizationBlocksGoWhereTheModuleSays) {
    const Bytes first = patternBytes(101, 1), second = patternBytes(50, 2);
    startDownloader({"--flash-size", "1M"});
    begin({0, {}, 0x10, 0, 0x20});
    erase();
    // Erase flag 0x10 selects the area that starts at 0xE0000 on a 1M flash, and the first block
    // goes to its beginning.
    exchange(beginBlock(0xCC, 101), accepted(0xE0000));
    sendData(first, 1560);
    endOfDownload();
    // 101 bytes end at 0xE0065, and the next multiple of four is 0xE0068.
    exchange(beginBlock(0xC0, 50), accepted(0xE0068));  // after the first, on a 4-byte boundary
    sendData(second, 1560);
    endOfDownload();
    // The area runs from 0xE0000 to 0x100000, which is 0x20000 bytes, so this is one too many.
    // Even the refusal begins with ACK; the second byte, 0xC9 instead of 0xC1, tells them apart.
    exchange(beginBlock(0xCB, 0x20001), {ACK, 0xC9, 0x00, 0x35, 0x00});  // larger than the area
    exchange({0xCF, 0x02, 0xCD}, {ACK});
    const Bytes flash = flashImage();
    EXPECT_EQ(slice(flash, 0xE0000, 101), first);
    EXPECT_EQ(slice(flash, 0xE0068, 50), second);
}

class ClassicUpload : public ClassicSession {
protected:
    static constexpr std::uint32_t REGION = 0x1000;

    void startUpload(std::uint32_t size) {
        // The copy kept here is what the tests compare the uploaded data with.
        flash_ = patternBytes(0x2000, 9);
        startDownloader({"--flash-file", dir.write("flash.bin", std::string(flash_.begin(), flash_.end()))});
        begin({1, {{size, REGION}}, 0, 0, 0x10});
        exchange({0xAF, 0x00, 0x20, 0x8F}, {ACK});
    }
    void request(std::uint32_t offset) {
        Bytes message{0xAA};
        putBig32(message, offset);
        port->write(withXor(message));
        // The ACK answers the request alone. The data frame, the rewind or the end mark comes
        // after it and is left for the caller to read.
        ASSERT_EQ(read(1), Bytes{ACK});
    }
    // A data frame, checked as the host checks it.
    Bytes dataAt(std::uint32_t offset) {
        request(offset);
        const Bytes head = read(3);
        EXPECT_EQ(head.at(0), 0xA0);
        const std::size_t n = (std::size_t{head.at(1)} << 8) | head.at(2);
        // n data bytes, the position check and the XOR over the whole frame.
        const Bytes rest = read(n + 2);
        Bytes frame = head;
        frame.insert(frame.end(), rest.begin(), rest.end());
        EXPECT_EQ(xorOf(frame), 0);
        const Bytes data = slice(rest, 0, n);
        std::uint8_t check = 0;
        for (std::size_t j = 0; j < n; ++j) {
            // Each byte is mixed with its position in the region, so data sent for another offset
            // is noticed even if its XOR holds. The cast keeps bits 1 to 8 of the position, which
            // therefore repeats every 512 bytes.
            check ^= static_cast<std::uint8_t>((data[j] << 1) | ((offset + j) >> 1));
        }
        EXPECT_EQ(rest.at(n), check);
        return data;
    }

    Bytes flash_;
};

TEST_F(ClassicUpload, RegionComesInCheckedFramesThenEnds) {
    startUpload(600);
    EXPECT_EQ(dataAt(0), slice(flash_, REGION, 256));
    EXPECT_EQ(dataAt(256), slice(flash_, REGION + 256, 256));
    // 600 bytes are two full frames of 256 and a last one of 88.
    EXPECT_EQ(dataAt(512), slice(flash_, REGION + 512, 88));
    // This value stands in the place of an offset and ends the upload; the module answers 0xAE
    // after its ACK.
    request(0xEFEFEFEF);
    EXPECT_EQ(read(1), Bytes{0xAE});
}

TEST_F(ClassicUpload, EmptyRegionEndsAtOnce) {
    startUpload(0);
    request(0xEFEFEFEF);
    EXPECT_EQ(read(1), Bytes{0xAE});
}

TEST_F(ClassicUpload, RewindAndSpoiltCheckAreInjected) {
    // The steps of startUpload() are repeated here because the fault rules have to be passed at
    // the start.
    flash_ = patternBytes(0x2000, 9);
    startDownloader({"--flash-file", dir.write("flash.bin", std::string(flash_.begin(), flash_.end())),
                     "--classic-fault", "rewind@upload=3", "--classic-fault", "corrupt@upload=4"});
    begin({1, {{600, REGION}}, 0, 0, 0x10});
    exchange({0xAF, 0x00, 0x20, 0x8F}, {ACK});
    dataAt(0);
    // The numbers in the rules fit when the opening 0xAF message counts as the first: the request
    // for 0 is the second, this one the third, and the repeated request for 0 the fourth.
    request(256);
    // 0xA5, the offset to go back to and an XOR, in place of a data frame. The host acknowledges
    // it and asks again from that offset.
    const Bytes rewind = read(6);
    EXPECT_EQ(rewind.at(0), 0xA5);
    EXPECT_EQ(slice(rewind, 1, 4), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(xorOf(rewind), 0);
    port->write({ACK});
    request(0);
    const Bytes frame = read(256 + 5);
    EXPECT_EQ(xorOf(frame), 0);  // the frame check still holds
    std::uint8_t check = 0;
    for (std::size_t j = 0; j < 256; ++j) check ^= static_cast<std::uint8_t>((frame[3 + j] << 1) | (j >> 1));
    // Index 259 is the position check, after 3 head bytes and 256 data bytes. As the frame's XOR
    // is still right, only this comparison reveals the fault.
    EXPECT_NE(frame.at(259), check);
}

}  // namespace
}  // namespace ostrel::test
