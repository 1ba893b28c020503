// What the classic module tests share: a simulated classic module on a raw
// RFC 2217 connection, and the host's side of the classic wire, built by
// hand from its byte layout.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/RawComPort.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {

inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;

inline Bytes patternBytes(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 7));
    return bytes;
}

inline std::uint8_t xorOf(const Bytes& bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x ^= b;
    return x;
}

inline Bytes withXor(Bytes bytes) {
    bytes.push_back(xorOf(bytes));
    return bytes;
}

inline void putLittle32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void putBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline Bytes slice(const Bytes& bytes, std::size_t at, std::size_t count) {
    at = std::min(at, bytes.size());
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + count)));
}

// A test name from any text: letters and digits kept, the rest '_'.
inline std::string caseName(const std::string& text) {
    std::string name;
    for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// The items of a start frame.
struct StartItems {
    std::uint32_t count = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;  // size, address
    std::uint8_t erase = 0;
    std::uint8_t reset = 0;
    std::uint8_t operations = 0;
};

inline Bytes startFrame(const StartItems& items) {
    Bytes frame{0xDA};
    putLittle32(frame, items.count);
    frame.push_back(0);
    for (const auto& [size, address] : items.slots) {
        frame.push_back(0xDD);
        putLittle32(frame, size);
        frame.push_back(0);
        frame.push_back(0xCC);
        putLittle32(frame, address);
        frame.push_back(0);
    }
    frame.insert(frame.end(), {0xBB, items.erase, 0x99, 0x01, 0x00, 0x00, 0x88, items.reset, 0x77});
    for (int i = 0; i < 160; ++i) frame.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    frame.insert(frame.end(), {0x00, 0x66, 0x0F, 0x55, 0x0D, 0xAA, items.operations});
    return frame;
}

class ClassicSession : public ::testing::Test {
protected:
    // Starts the module with the options and connects to it. Its clock
    // moves only while the test waits for the module.
    void start(std::vector<std::string> options) {
        options.insert(options.begin(), {"--output-dir", dir.path().string(), "--stepped-clock"});
        sim = std::make_unique<SimProcess>(options);
        port = std::make_unique<RawComPort>(sim->port());
        port->useSteppedClock([this](milliseconds step) { sim->advanceClock(step); });
    }
    void startDownloader(std::vector<std::string> options = {}) {
        options.insert(options.begin(), {"--personality", "classic-downloader"});
        start(std::move(options));
    }

    Bytes read(std::size_t count) { return port->read(count); }
    // Nothing arrives for a while of the module's time.
    void expectSilence(milliseconds time = milliseconds(150)) { EXPECT_EQ(port->readFor(time), Bytes{}); }
    void exchange(const Bytes& bytes, const Bytes& answer) {
        port->write(bytes);
        ASSERT_EQ(read(answer.size()), answer);
    }

    // Ends the simulator and reads one of its output files.
    std::string output(const std::string& name) {
        port.reset();
        sim->stop();
        return TempDir::read(dir.file("module0." + name));
    }
    Bytes flashImage() {
        const std::string text = output("flash.bin");
        return Bytes(text.begin(), text.end());
    }

    // 0x5A → 0xA5, 0x06 → 0x06.
    void handshake() {
        exchange({0x5A}, {0xA5});
        exchange({ACK}, {ACK});
    }
    // First handshake at 2400 bit/s and the version bytes.
    Bytes connect() {
        port->setFormat(2400);
        handshake();
        return read(4);
    }
    // Speed code at the old rate, then the handshake at the new one.
    void changeRate(std::uint8_t code, std::uint32_t rate) {
        exchange({code}, {ACK});
        port->setFormat(rate);
        handshake();
    }
    // Connected at 115200 bit/s with the start frame acknowledged; returns
    // the flash detection (known byte, name length, name, size byte).
    Bytes begin(const StartItems& items) {
        connect();
        changeRate(7, 115200);
        const Bytes frame = startFrame(items);
        port->write({static_cast<std::uint8_t>(frame.size())});
        port->write(frame);
        EXPECT_EQ(read(1), Bytes{ACK});
        Bytes detection = read(2);
        const Bytes rest = read(std::size_t{detection.at(1)} + 1);
        detection.insert(detection.end(), rest.begin(), rest.end());
        return detection;
    }
    // 0xE0 → 0xE9 N 0x00; 0x06; N reports and 0xEF each; 0xEF. Returns
    // the reported addresses.
    std::vector<std::uint32_t> erase() {
        port->write({0xE0});
        const Bytes head = read(3);
        EXPECT_EQ(head.at(0), 0xE9);
        port->write({ACK});
        std::vector<std::uint32_t> addresses;
        for (std::size_t k = 0; k < head.at(1); ++k) {
            const Bytes report = read(7);
            EXPECT_EQ(report.size(), 7u);
            EXPECT_EQ(report.at(0), 0xE0);
            EXPECT_EQ(report.at(6), 0xEF);
            addresses.push_back(report[1] | (report[2] << 8) | (report[3] << 16) | (std::uint32_t{report[4]} << 24));
        }
        port->write({0xEF});
        return addresses;
    }
    void frameLength(std::size_t dataLength) {
        exchange(withXor({0x54, static_cast<std::uint8_t>(dataLength >> 8), static_cast<std::uint8_t>(dataLength)}),
                 {0xDA});
    }
    // 'R', data, XOR → the module's answer byte.
    std::uint8_t dataFrame(const Bytes& data) {
        Bytes frame{0x52};
        frame.insert(frame.end(), data.begin(), data.end());
        port->write(withXor(frame));
        const Bytes answer = read(1);
        return answer.empty() ? 0 : answer[0];
    }
    // Data in chunks, the frame length set when it changes.
    void sendData(const Bytes& data, std::size_t chunk) {
        for (std::size_t at = 0; at < data.size(); at += chunk) {
            const Bytes piece = slice(data, at, chunk);
            if (piece.size() != currentLength_) frameLength(piece.size());
            currentLength_ = piece.size();
            ASSERT_EQ(dataFrame(piece), 0xD0) << "frame at " << at;
        }
    }
    void endOfDownload() { exchange({0x54, 0x5A, 0xA5, 0xAB}, {0xAB}); }
    void terminate() { exchange({0x1C}, {0x1A}); }

    TempDir dir{"sim-classic"};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<RawComPort> port;
    std::size_t currentLength_ = 0;
};

}  // namespace ostrel::test
