// Streams into the simulated flash, checked on the wire and in the flash
// image the simulator writes on exit.
#include <gtest/gtest.h>

#include "tests/integration/sim/WireClient.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {
namespace {

std::uint8_t xorOf(const Bytes& bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x ^= b;
    return x;
}

Bytes withCheck(Bytes bytes) {
    bytes.push_back(xorOf(bytes));
    return bytes;
}

Bytes big32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

class StreamSession {
public:
    explicit StreamSession(std::uint16_t port) : client(port) {
        client.negotiate();
        handshake();
    }

    void handshake() { client.handshake(); }

    // INIT with a block of 32-bit fields; expects the plain one-step reply.
    void init(const std::vector<std::uint32_t>& block) {
        Bytes payload{0xEE, 0x20};
        for (auto v : block) {
            const Bytes b = big32(v);
            payload.insert(payload.end(), b.begin(), b.end());
        }
        Bytes frame{static_cast<std::uint8_t>(payload.size())};
        frame.insert(frame.end(), payload.begin(), payload.end());
        client.sendData(withCheck(frame));
        EXPECT_EQ(client.readData(12), (Bytes{0x06, 0xD4, 0, 0, 0, 1, 0xD4, 0, 0, 0, 0, 0xEF}));
    }

    void size(std::uint16_t size, Bytes answers) {
        client.sendData(withCheck({'T', static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)}));
        EXPECT_EQ(client.readData(answers.size()), answers);
    }

    void data(std::uint8_t sequence, const Bytes& data, Bytes answers) {
        Bytes frame{'R', sequence};
        frame.insert(frame.end(), data.begin(), data.end());
        client.sendData(withCheck(frame));
        EXPECT_EQ(client.readData(answers.size()), answers);
    }

    // The closing frame and the first answers of its reply.
    Bytes close(const Bytes& payload, std::size_t answerLength) {
        Bytes frame{static_cast<std::uint8_t>(payload.size())};
        frame.insert(frame.end(), payload.begin(), payload.end());
        client.sendData(withCheck(frame));
        return client.readData(answerLength);
    }

    WireClient client;
};

Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return bytes;
}

const Bytes ACCEPTED{0xD4}, STORED{0xD4, 0x55}, PLAIN_REPLY{0x06, 0xD4, 0, 0, 0, 1, 0xD4, 0, 0, 0, 0, 0xEF};

TEST(SimStream, ThreeFramesLandByteExactInTheFlashImage) {
    TempDir dir("sim-stream");
    const Bytes file = pattern(3200);
    {
        SimProcess sim({"--output-dir", dir.path().string(), "--flash-size", "64K", "--slow-flash", "2:1"});
        StreamSession s(sim.port());
        s.init({3, 3200, 0x1000, 0xFFFFFFFE});  // raw binary, no trailer
        s.size(1560, ACCEPTED);
        s.data(0, Bytes(file.begin(), file.begin() + 1560), {0xD4, 0xD8, 0xD8, 0x55});
        s.data(1, Bytes(file.begin() + 1560, file.begin() + 3120), {0xD4, 0xD8, 0xD8, 0x55});
        // A repeat of a stored frame is answered again, not stored twice.
        s.data(1, Bytes(file.begin() + 1560, file.begin() + 3120), STORED);
        s.size(80, ACCEPTED);
        s.data(2, Bytes(file.begin() + 3120, file.end()), {0xD4, 0xD8, 0xD8, 0x55});
        s.size(0x5AA5, STORED);
        EXPECT_EQ(s.close({}, 12), PLAIN_REPLY);
        EXPECT_EQ(sim.stop(), 0);
    }
    const std::string image = TempDir::read(dir.file("module0.flash.bin"));
    ASSERT_EQ(image.size(), 65536u);
    EXPECT_EQ(image.substr(0x1000, 3200), std::string(file.begin(), file.end()));
    EXPECT_EQ(image.substr(0, 0x1000), std::string(0x1000, '\xFF'));
    EXPECT_EQ(image.substr(0x1000 + 3200), std::string(65536 - 0x1000 - 3200, '\xFF'));
    EXPECT_EQ(TempDir::read(dir.file("module0.commands.txt")),
              "20 INIT 0000000300000C8000001000FFFFFFFE\n"
              "stream 3200 bytes to flash at 0x00001000\n"
              "close -\n");
}

// A raw binary with its 28-byte trailer closes with the running XOR of the
// stream; the module checks it.
TEST(SimStream, TrailerStreamIsClosedByItsRunningXor) {
    Bytes stream = pattern(100);
    stream.resize(128, ' ');
    Bytes x(4, 0);
    for (std::size_t i = 0; i < stream.size(); ++i) x[i % 4] ^= stream[i];
    Bytes wrong = x;
    wrong[0] ^= 1;

    for (const auto& [closing, reply] : {std::pair{x, PLAIN_REPLY}, std::pair{wrong, Bytes{0x06, 0x45, 0, 0, 0, 4}}}) {
        SimProcess sim;
        StreamSession s(sim.port());
        s.init({3, 100, 0, 0xFFFFFFFF});
        s.size(128, ACCEPTED);
        s.data(0, stream, STORED);
        s.size(0x5AA5, STORED);
        EXPECT_EQ(s.close(closing, reply.size()), reply);
    }
}

TEST(SimStream, StorageFaultsAndOverflowGiveTheirAnswers) {
    SimProcess sim({"--flash-size", "4K", "--fault", "store-fail@data=1", "--fault", "refuse@data=2"});
    StreamSession s(sim.port());
    s.client.sendData(withCheck({0x12, 0xEE, 0x20, 0, 0, 0, 3, 0, 0, 0x20, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(s.client.readData(6), (Bytes{0x06, 0x45, 0, 0, 0, 2}));  // 8K into 4K: medium too small

    s.handshake();
    s.init({4, 4, 0xFFC, 0});  // header file into the flash's last 4 bytes
    s.size(4, ACCEPTED);
    s.data(0, {1, 2, 3, 4}, {0xD4, 0x45});  // storage fault
    s.data(0, {1, 2, 3, 4}, {0x06});        // refused: ACK instead of acceptance
    s.handshake();
    s.data(0, {1, 2, 3, 4}, STORED);
    s.data(1, {5, 6, 7, 8}, {0xD4, 0x19});  // more than announced: past the end of the flash
}

// The sum check pair over the block's data, as the host verifies it.
Bytes block(std::uint8_t header, const Bytes& data) {
    unsigned s1 = 0, s2 = 0;
    for (std::uint8_t b : data) {
        s1 = (s1 + b) % 255;
        s2 = (s2 + s1) % 255;
    }
    Bytes out{'R', header, static_cast<std::uint8_t>(((s1 + s2) % 255) ^ 0xFF), static_cast<std::uint8_t>(s2)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(SimStream, UploadPushesBlocksAndRepeatsOnRequestUnderNewHeaderNumbers) {
    SimProcess sim({"--upload-block", "4"});
    StreamSession s(sim.port());
    const Bytes file = pattern(10);
    s.init({3, 10, 0x40, 0xFFFFFFFE});
    s.size(10, ACCEPTED);
    s.data(0, file, STORED);
    s.size(0x5AA5, STORED);
    EXPECT_EQ(s.close({}, 12), PLAIN_REPLY);

    // Upload 10 bytes from 0x40: the answer is the first block size, 4.
    s.handshake();
    s.client.sendData(withCheck({0x0A, 0xEE, 0x60, 0, 0, 0, 0x40, 0, 0, 0, 10}));
    EXPECT_EQ(s.client.readData(11 + 6), (Bytes{0x06, 0xD4, 0, 0, 0, 1, 0xAA, 0, 0, 0, 0, 4, 0, 0, 0, 4, 0}));
    s.client.sendData({0x06});
    s.handshake();
    const Bytes first(file.begin(), file.begin() + 4);
    EXPECT_EQ(s.client.readData(8), block(1, first));
    s.client.sendData({0x45});  // repeat, please
    s.handshake();
    EXPECT_EQ(s.client.readData(8), block(2, first));
    s.client.sendData({0x06});
    EXPECT_EQ(s.client.readData(8), block(3, Bytes(file.begin() + 4, file.begin() + 8)));
    s.client.sendData({0x06});
    EXPECT_EQ(s.client.readData(5), (Bytes{'T', 0, 0, 0, 2}));
    s.client.sendData({0x06});
    s.handshake();
    EXPECT_EQ(s.client.readData(6), block(4, Bytes(file.begin() + 8, file.end())));
    s.client.sendData({0x06});
    EXPECT_EQ(s.client.readData(5), (Bytes{'T', 0, 0, 0, 0}));
    s.client.sendData({0x06});
    s.handshake();
    // Nothing follows, neither at once nor once the line has been quiet.
    EXPECT_EQ(s.client.settle(), Bytes{});
    s.client.awaitCts(false);
    EXPECT_EQ(s.client.settle(), Bytes{});
}

}  // namespace
}  // namespace ostrel::test
