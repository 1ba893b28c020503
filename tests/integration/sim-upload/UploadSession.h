// The host's side of a memory upload, written by hand from the wire layout:
// command frames, the upload command 0x60 and its reply, and a reader that
// takes blocks and size announcements as the host does (counting every block
// header, checking sequence numbers and sum check pairs).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/integration/sim/WireClient.h"

namespace ostrel::test::upload {

inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t REPEAT = 0x45;

inline Bytes big32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Length, payload, XOR of both.
inline Bytes frame(const Bytes& payload) {
    Bytes out{static_cast<std::uint8_t>(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    std::uint8_t x = 0;
    for (std::uint8_t b : out) x ^= b;
    out.push_back(x);
    return out;
}

// 'R', header number, sum check pair of the data, data.
inline Bytes block(std::uint8_t header, const Bytes& data) {
    unsigned s1 = 0, s2 = 0;
    for (std::uint8_t b : data) {
        s1 = (s1 + b) % 255;
        s2 = (s2 + s1) % 255;
    }
    return concat({'R', header, static_cast<std::uint8_t>(((s1 + s2) % 255) ^ 0xFF), static_cast<std::uint8_t>(s2)},
                  data);
}

inline Bytes sizeAnnouncement(std::uint32_t size) { return concat({'T'}, big32(size)); }

// The reply to an accepted upload command: frame ACK, accepted, one step,
// a data step without time estimate, the block size as a 4-byte frame.
inline Bytes uploadAccepted(std::uint32_t blockSize) {
    return concat(concat({ACK, 0xD4}, big32(1)), concat(concat({0xAA}, big32(0)), frame(big32(blockSize))));
}

class UploadSession {
public:
    explicit UploadSession(std::uint16_t port) : client(port) {
        client.negotiate();
        client.handshake();
    }

    void command(const Bytes& payload) { client.sendData(frame(payload)); }

    // Sends 0x60 (start, size) and returns the module's first reply bytes.
    Bytes startUpload(std::uint32_t start, std::uint32_t size, std::size_t replyLength) {
        command(concat(concat({0xEE, 0x60}, big32(start)), big32(size)));
        return client.readData(replyLength);
    }

    // Starts the upload and, once accepted, acknowledges the block-size
    // frame and shakes hands, as the host does before the first block. The
    // host counts block headers from 0 for each upload.
    void beginUpload(std::uint32_t start, std::uint32_t size, std::uint32_t blockSize) {
        headers_ = 0;
        ASSERT_EQ(startUpload(start, size, 17), uploadAccepted(blockSize));
        client.sendData({ACK});
        client.handshake();
    }

    struct Received {
        Bytes data;
        std::string messages;  // "R" per block taken, "T<size>" per announcement
    };

    // Reads to the end of the upload as the host does.
    Received receive(std::uint32_t blockSize) {
        Received out;
        for (;;) {
            const std::uint8_t kind = client.readData(1)[0];
            if (kind == 'T') {
                const Bytes size = client.readData(4);
                blockSize = (std::uint32_t{size[0]} << 24) | (size[1] << 16) | (size[2] << 8) | size[3];
                out.messages += "T" + std::to_string(blockSize);
                client.sendData({ACK});
                client.handshake();
                if (blockSize == 0) return out;
                continue;
            }
            EXPECT_EQ(kind, 'R');
            const Bytes rest = client.readData(blockSize + 3);
            const Bytes data(rest.begin() + 3, rest.end());
            ++headers_;
            EXPECT_EQ(concat({'R'}, rest), block(headers_, data));
            out.data.insert(out.data.end(), data.begin(), data.end());
            out.messages += "R";
            client.sendData({ACK});
        }
    }

    WireClient client;

private:
    std::uint8_t headers_ = 0;
};

}  // namespace ostrel::test::upload
