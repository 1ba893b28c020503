// The UART download mode of families 11 and 12: command words with their two
// acknowledgements, the chip's word requests served by SENDWORDS, and the
// loader that then takes the downloader in blocks.
#include "tests/integration/sim-boot/BootTestSupport.h"

namespace ostrel::test {
namespace {

// Command words travel as four bytes, lowest first: startDownload is 04 00 00 00.
const Bytes getInfo = little32(1), startDownload = little32(4), sendWords = little32(5);
const Bytes header = {0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x00, 0x00, 0x00};

// Program bytes with the header laid over the first eight, so size must be at least 8.
Bytes loaderOf(std::size_t size) {
    Bytes loader = programBytes(size, 60);
    std::copy(header.begin(), header.end(), loader.begin());
    return loader;
}

class UartModeBoot : public BootSimTest {
protected:
    void expectInfo(std::uint8_t value) {
        port->write(getInfo);
        EXPECT_EQ(read(4), (Bytes{ACK, ACK, value, 0}));
    }

    // SENDWORDS with n words of the loader from at, the rest of the 32 bytes zero.
    void sendWordsFrom(const Bytes& loader, std::size_t at, std::size_t words) {
        exchange(sendWords, ACK);
        Bytes parameters(loader.begin() + static_cast<std::ptrdiff_t>(at),
                         loader.begin() + static_cast<std::ptrdiff_t>(at + 4 * words));
        parameters.resize(32, 0);
        exchange(parameters, ACK);
    }
};

// The chip's request as it arrives: three words, 12 bytes, with the number of words wanted in the
// middle.
Bytes request(std::uint32_t words) { return concat(concat(little32(0x81), little32(words)), little32(8)); }

TEST_F(UartModeBoot, RequestOfTwentyWordsIsServedInEightEightAndFour) {
    const Bytes loader = loaderOf(80);
    const Bytes downloader = programBytes(64, 4);
    start({"--family", "11", "--expect-first-stage", file("loader.bin", loader), "--expect-downloader",
           file("tern.bin", downloader)});
    port->setFormat(115200);
    expectInfo(1);
    // Asking twice shows that the query leaves the ROM ready for the next command.
    expectInfo(1);
    port->write(startDownload);
    EXPECT_EQ(read(2), (Bytes{ACK, ACK}));
    EXPECT_EQ(read(12), request(20));
    sendWordsFrom(loader, 0, 8);
    sendWordsFrom(loader, 32, 8);
    sendWordsFrom(loader, 64, 4);
    // Comes once the requested 20 words, 80 bytes, are complete, in addition to the
    // acknowledgement of each batch.
    EXPECT_EQ(read(1), Bytes{ACK});
    EXPECT_EQ(read(4), little32(0xF0));

    // From here the loader answers, with the same counted speed packet and blocks as the other
    // ROMs.
    exchange(counted({0x53, 9, 0x43, 0x01}), ACK);
    port->setFormat(460800);
    sendInBlocks(downloader);
    expectDownloaderAt115200();
    EXPECT_NE(commandLog().find("running in internal RAM (64 bytes)"), std::string::npos);
}

TEST_F(UartModeBoot, ChipAsksAgainUntilItHasTheLoader) {
    const Bytes loader = loaderOf(100);
    // 100 bytes are 25 words: with a batch of 16 the chip asks for 16 and then for the remaining
    // 9, served as 8 and 1. Each request met is closed by one ACK, ahead of the next request or
    // the final 0xF0.
    start({"--family", "12", "--first-stage-length", "100", "--udm-batch", "16"});
    port->setFormat(115200);
    port->write(startDownload);
    EXPECT_EQ(read(14), concat({ACK, ACK}, request(16)));
    sendWordsFrom(loader, 0, 8);
    sendWordsFrom(loader, 32, 8);
    EXPECT_EQ(read(13), concat({ACK}, request(9)));
    sendWordsFrom(loader, 64, 8);
    sendWordsFrom(loader, 96, 1);
    EXPECT_EQ(read(5), concat({ACK}, little32(0xF0)));
}

TEST_F(UartModeBoot, LoaderOfNoWordsStartsAtOnce) {
    start({"--family", "11", "--first-stage-length", "0"});
    port->setFormat(115200);
    port->write(startDownload);
    EXPECT_EQ(read(6), concat({ACK, ACK}, little32(0xF0)));
}

TEST_F(UartModeBoot, LoaderWithoutItsHeaderIsAborted) {
    start({"--family", "11", "--first-stage-length", "32"});
    port->setFormat(115200);
    port->write(startDownload);
    EXPECT_EQ(read(14), concat({ACK, ACK}, request(8)));
    // These bytes lack the header, yet the transfer itself is acknowledged as usual; the refusal
    // appears in the closing word, 0xF1 instead of 0xF0.
    sendWordsFrom(programBytes(32, 1), 0, 8);
    EXPECT_EQ(read(5), concat({ACK}, little32(0xF1)));
}

TEST_F(UartModeBoot, InfoValueUnknownCommandsAndBreak) {
    start({"--family", "11", "--udm-info", "2", "--rom-fault", "refuse@wake=1"});
    port->setFormat(115200);
    exchange(getInfo, NAK);      // refused once
    exchange(little32(9), NAK);  // no such command
    exchange(sendWords, NAK);    // no transfer running
    port->write({0x01, 0x00});   // half a word, then a break
    port->setBreak(true);
    port->setBreak(false);
    expectInfo(2);
}

}  // namespace
}  // namespace ostrel::test
