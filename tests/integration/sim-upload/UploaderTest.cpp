// The uploader personality spoken to by hand over RFC 2217: regions of a
// preloaded flash come back byte for byte, regions past the flash are
// refused, and the faults of its blocks show on the wire as the host sees
// them.
#include <cstdio>
#include <memory>

#include "tests/integration/sim-upload/UploadSession.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel::test::upload {
namespace {

constexpr std::uint32_t FLASH_SIZE = 64;

Bytes flashBytes() {
    Bytes bytes(FLASH_SIZE);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return bytes;
}

Bytes slice(std::size_t at, std::size_t count) {
    const Bytes flash = flashBytes();
    return Bytes(flash.begin() + static_cast<std::ptrdiff_t>(at),
                 flash.begin() + static_cast<std::ptrdiff_t>(at + count));
}

class Uploader : public ::testing::Test {
protected:
    // An uploader from power-on whose flash holds flashBytes().
    void start(std::vector<std::string> options, std::uint32_t blockSize) {
        const Bytes flash = flashBytes();
        const std::string image = dir.write("flash.bin", std::string(flash.begin(), flash.end()));
        options.insert(options.end(),
                       {"--personality", "uploader", "--flash-size", std::to_string(FLASH_SIZE), "--flash-file", image,
                        "--upload-block", std::to_string(blockSize), "--output-dir", dir.path().string()});
        sim = std::make_unique<SimProcess>(options);
        session = std::make_unique<UploadSession>(sim->port());
    }

    void expectBlock(std::uint8_t header, const Bytes& data) {
        EXPECT_EQ(session->client.readData(data.size() + 4), block(header, data));
    }
    void answer(std::uint8_t byte) { session->client.sendData({byte}); }
    // Nothing comes, neither at once nor once the line has been quiet
    // (CTS drops for a handshake).
    void expectSilence() {
        EXPECT_EQ(session->client.settle(), Bytes{});
        session->client.awaitCts(false);
        EXPECT_EQ(session->client.settle(), Bytes{});
    }

    TempDir dir{"sim-upload"};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<UploadSession> session;
};

// One region written out in full: blocks, the announcement of the short
// rest, its block, the end.
TEST_F(Uploader, RegionGoesOutInNumberedSumCheckedBlocks) {
    start({}, 8);
    session->beginUpload(3, 10, 8);
    expectBlock(1, slice(3, 8));
    answer(ACK);
    EXPECT_EQ(session->client.readData(5), sizeAnnouncement(2));
    answer(ACK);
    session->client.handshake();
    expectBlock(2, slice(11, 2));
    answer(ACK);
    EXPECT_EQ(session->client.readData(5), sizeAnnouncement(0));
    answer(ACK);
    session->client.handshake();
    expectSilence();
}

TEST_F(Uploader, RegionsComeBackByteForByte) {
    struct Case {
        std::uint32_t start, size;
        const char* messages;
    };
    const Case cases[] = {
        {0, FLASH_SIZE, "RRRRRRRRT0"},  // the whole flash, a multiple of the block size
        {8, 16, "RRT0"},
        {5, 3, "T3RT0"},   // shorter than one block
        {63, 1, "T1RT0"},  // the flash's last byte
        {60, 0, "T0"},     // nothing: the end at once
    };
    start({}, 8);
    // One session: after each upload the uploader takes the next command.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.size);
        session->beginUpload(c.start, c.size, 8);
        UploadSession::Received received = session->receive(8);
        EXPECT_EQ(received.data, slice(c.start, c.size));
        EXPECT_EQ(received.messages, c.messages);
    }
}

TEST_F(Uploader, RegionPastTheFlashIsRefusedWithError2AndNothingFollows) {
    start({}, 8);
    for (auto [from, size] : {std::pair{0u, FLASH_SIZE + 1}, {FLASH_SIZE, 1u}, {0xFFFFFFF0u, 0x20u}}) {
        SCOPED_TRACE(testing::Message() << from << "+" << size);
        EXPECT_EQ(session->startUpload(from, size, 6), (Bytes{ACK, 0x45, 0, 0, 0, 2}));
        expectSilence();
        session->client.handshake();
    }
}

TEST_F(Uploader, CorruptedBlockIsSentAgainUnderTheNextHeaderWhenTheHostAsks) {
    start({"--fault", "corrupt-tx@block=2"}, 4);
    session->beginUpload(0, 12, 4);
    expectBlock(1, slice(0, 4));
    answer(ACK);
    // One bit of a data byte flipped; the check pair is that of the right data.
    const Bytes right = block(2, slice(4, 4));
    Bytes received = session->client.readData(8);
    ASSERT_EQ(received.size(), right.size());
    EXPECT_EQ(std::popcount(static_cast<unsigned>(received[6] ^ right[6])), 1);
    received[6] = right[6];
    EXPECT_EQ(received, right);
    answer(REPEAT);
    session->client.handshake();
    expectBlock(3, slice(4, 4));
    answer(ACK);
    expectBlock(4, slice(8, 4));
}

TEST_F(Uploader, BlockCutShortGoesAgainAfterTheHandshake) {
    start({"--fault", "drop-tx@block=1"}, 4);
    session->beginUpload(0, 8, 4);
    const Bytes whole = block(1, slice(0, 4));
    EXPECT_EQ(session->client.readData(7), Bytes(whole.begin(), whole.end() - 1));
    expectSilence();
    // No answer comes from the host, which times out and resynchronises.
    session->client.handshake();
    expectBlock(2, slice(0, 4));
    answer(ACK);
    expectBlock(3, slice(4, 4));
}

// As after a lost acknowledgement: the copy keeps its number, and the host,
// which counted its header, must drop it; the next block is numbered after it.
TEST_F(Uploader, RepeatedBlockKeepsItsHeaderNumber) {
    start({"--fault", "repeat-tx@block=1"}, 4);
    session->beginUpload(0, 8, 4);
    expectBlock(1, slice(0, 4));
    answer(ACK);
    expectBlock(1, slice(0, 4));
    answer(ACK);
    expectBlock(3, slice(4, 4));
    answer(ACK);
    EXPECT_EQ(session->client.readData(5), sizeAnnouncement(0));
}

// Whatever CTS was when it stopped, the host's handshake then never ends.
TEST_F(Uploader, ModuleThatStopsAnsweringSendsNothingAndIgnoresTheHandshake) {
    start({"--fault", "dead@block=2"}, 4);
    session->beginUpload(0, 12, 4);
    expectBlock(1, slice(0, 4));
    answer(ACK);
    EXPECT_EQ(session->client.settle(), Bytes{});
    session->client.setTimeout(std::chrono::milliseconds(300));
    EXPECT_THROW(session->client.handshake(), std::runtime_error);
    EXPECT_EQ(session->client.settle(), Bytes{});
}

TEST_F(Uploader, AnswersTheHelloAndCarriesNoDownloadCommands) {
    start({}, 8);
    session->command({1, 0, 0, 1, 1, 0x5F, 0, 0, 0});
    EXPECT_EQ(session->client.readData(2), (Bytes{ACK, ACK}));
    for (const Bytes& payload : {Bytes{0xEE, 0x11}, concat(concat({0xEE, 0x20}, big32(3)), big32(8))}) {
        session->client.handshake();
        session->command(payload);
        EXPECT_EQ(session->client.readData(2), (Bytes{ACK, 0xDD}));
    }
    // The flash was not erased.
    session->client.handshake();
    session->beginUpload(0, 8, 8);
    EXPECT_EQ(session->receive(8).data, slice(0, 8));
    session.reset();
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_EQ(TempDir::read(dir.file("module0.commands.txt")),
              "hello 01000001015F000000\n11 ERASE_WHOLE -\n20 INIT 0000000300000008\n60 UPLOAD 0000000000000008\n");
}

TEST(UploaderOptions, FlashFileFillsTheFlashFromAddressZeroAndLeavesTheRestErased) {
    TempDir dir("sim-upload");
    const std::string image = dir.write("short.bin", "\x01\x02\x03");
    SimProcess sim({"--flash-size", "8", "--flash-file", image, "--output-dir", dir.path().string()});
    WireClient(sim.port()).negotiate();  // the simulator is serving, so it ends cleanly on SIGTERM
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_EQ(TempDir::read(dir.file("module0.flash.bin")), std::string("\x01\x02\x03\xFF\xFF\xFF\xFF\xFF", 8));
}

TEST(UploaderOptions, FlashFileThatCannotBeUsedStopsTheSimulatorWithAMessage) {
    TempDir dir("sim-upload");
    const std::string big = dir.write("big.bin", std::string(65, 'x'));
    struct Case {
        std::string options, message;
    };
    const Case cases[] = {
        {"--flash-file " + dir.file("missing.bin"), "--flash-file: cannot read the flash image"},
        {"--flash-file " + dir.path().string(), "--flash-file: cannot read the flash image"},
        {"--flash-size 64 --flash-file " + big,
         "--flash-file \"" + big + "\" holds 65 bytes, more than the flash size 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string command = SimProcess::programPath() + " --personality uploader " + c.options + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
        EXPECT_NE(WEXITSTATUS(::pclose(pipe)), 0);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace ostrel::test::upload
