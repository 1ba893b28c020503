// What the boot ROM tests share: a simulated module started as a boot ROM
// with a raw RFC 2217 connection to it, and the packets of the boot
// protocols, built by hand from their wire layout.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/RawComPort.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {

inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;

// Deterministic program bytes.
inline Bytes programBytes(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

inline std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline std::uint8_t xorOf(const Bytes& bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x ^= b;
    return x;
}

// Count, bytes, XOR check: the ROM's blocks and speed packets.
inline Bytes counted(const Bytes& data) {
    Bytes packet;
    packet.reserve(data.size() + 2);
    packet.push_back(static_cast<std::uint8_t>(data.size()));
    for (std::uint8_t b : data) packet.push_back(b);
    packet.push_back(xorOf(packet));
    return packet;
}

// The bytes followed by their sum check pair.
inline Bytes withSumPair(Bytes bytes) {
    unsigned s1 = 0, s2 = 0;
    for (std::uint8_t b : bytes) {
        s1 = (s1 + b) % 255;
        s2 = (s2 + s1) % 255;
    }
    bytes.push_back(static_cast<std::uint8_t>(((s1 + s2) % 255) ^ 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(s2));
    return bytes;
}

inline Bytes little32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Up to count bytes from at.
inline Bytes slice(const Bytes& bytes, std::size_t at, std::size_t count) {
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size()));
    return Bytes(from, from + static_cast<std::ptrdiff_t>(std::min(count, bytes.size() - std::min(at, bytes.size()))));
}

inline Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class BootSimTest : public ::testing::Test {
protected:
    // Starts a boot-ROM module with the options and connects to it. Its
    // clock moves only while the test waits for the module.
    void start(std::vector<std::string> options) {
        options.insert(options.begin(),
                       {"--personality", "boot-rom", "--output-dir", dir.path().string(), "--stepped-clock"});
        sim = std::make_unique<SimProcess>(options);
        port = std::make_unique<RawComPort>(sim->port());
        port->useSteppedClock([this](milliseconds step) { sim->advanceClock(step); });
    }

    std::string file(const std::string& name, const Bytes& bytes) { return dir.write(name, asText(bytes)); }

    // The module's command log, written when the simulator ends.
    std::string commandLog() {
        port.reset();
        sim->stop();
        return TempDir::read(dir.file("module0.commands.txt"));
    }

    Bytes read(std::size_t count) { return port->read(count); }
    // Nothing arrives for a while of the module's time.
    void expectSilence(milliseconds time = milliseconds(150)) { EXPECT_EQ(port->readFor(time), Bytes{}); }

    // Writes a packet and expects this one-byte answer.
    void exchange(const Bytes& packet, std::uint8_t answer) {
        port->write(packet);
        ASSERT_EQ(read(1), Bytes{answer});
    }

    // The program in ROM blocks of up to 32 bytes, each acknowledged, then
    // the empty block that starts it.
    void sendInBlocks(const Bytes& program) {
        for (std::size_t at = 0; at < program.size(); at += 32) exchange(counted(slice(program, at, 32)), ACK);
        port->write({0x00, 0x00});
    }

    // The installation session's first frame: version, mode, time. The
    // downloader acknowledges it at 115200 bit/s.
    void expectDownloaderAt115200(std::uint8_t stopBits = RawComPort::STOP_ONE) {
        port->setFormat(115200, RawComPort::PARITY_NONE, stopBits);
        port->discardInput();
        const Bytes hello = counted({1, 0, 0, 1, 1, 0x5F, 0x00, 0x00, 0x00});
        exchange(hello, ACK);
    }

    TempDir dir{"sim-boot"};
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<RawComPort> port;
};

}  // namespace ostrel::test
