// The RAM downloader's wire vocabulary: the single-byte answers, the frame
// check, the stream message kinds and big-endian numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/Hex.h"

namespace ostrel::sim::downloader {

using Bytes = std::vector<std::uint8_t>;

namespace answer {
inline constexpr std::uint8_t ACK = 0x06;        // frame received correctly
inline constexpr std::uint8_t NAK = 0x15;        // frame refused: resynchronise and repeat
inline constexpr std::uint8_t ERROR = 0x45;      // an error number follows; storing failed
inline constexpr std::uint8_t FAILED = 0x18;     // command failed; stored data corrupt
inline constexpr std::uint8_t STEP_DONE = 0xEF;  // a plain step is done
inline constexpr std::uint8_t ACCEPTED = 0xD4;   // command, step, frame size or data frame taken
inline constexpr std::uint8_t DATA_STEP = 0xAA;  // this step carries a data frame
inline constexpr std::uint8_t BUSY = 0xD8;       // still working
inline constexpr std::uint8_t FULL = 0x19;       // command failed; medium full
inline constexpr std::uint8_t CANT_DO = 0xDD;    // command unavailable
inline constexpr std::uint8_t COMPLETE = 0x55;   // command complete; data stored; stream complete
inline constexpr std::uint8_t MESSAGE = 0x4D;    // a message frame follows
}  // namespace answer

inline constexpr std::uint8_t COMMAND_MARK = 0xEE;  // first payload byte of every command frame
inline constexpr std::uint8_t SIZE_MESSAGE = 0x54;  // 'T', size (2 bytes), check
inline constexpr std::uint8_t DATA_MESSAGE = 0x52;  // 'R', sequence number, data, check
inline constexpr std::uint16_t END_OF_STREAM = 0x5AA5;
inline constexpr std::size_t MAX_DATA_LENGTH = 1573;
inline constexpr std::size_t HELLO_LENGTH = 9;  // version handshake payload

inline std::uint8_t xorOf(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < count; ++i) x ^= bytes[i];
    return x;
}

// A frame: length, payload, check (the XOR of the length and payload bytes).
inline Bytes encodeFrame(const Bytes& payload) {
    Bytes frame;
    frame.reserve(payload.size() + 2);
    frame.push_back(static_cast<std::uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(xorOf(frame.data(), frame.size()));
    return frame;
}

inline void appendBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline std::uint32_t readBig32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

inline std::uint32_t readLittle32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[1]} << 8) |
           std::uint32_t{bytes[0]};
}

// The ELF symbol hash by which plugin calls name a plugin and a function.
inline std::uint32_t nameHash(const std::string& name) {
    std::uint32_t h = 0;
    for (char c : name) {
        h = (h << 4) + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

}  // namespace ostrel::sim::downloader
