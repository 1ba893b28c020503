// What the steps of the classic wire share: the answer bytes, the XOR check
// and the byte orders (little-endian unless a message says otherwise).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ostrel::classic::wire {

inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;

inline std::uint8_t XorOf(std::span<const std::uint8_t> bytes, std::uint8_t start = 0) {
    for (std::uint8_t b : bytes) start ^= b;
    return start;
}

// Appends the XOR of everything before it.
inline void AppendXor(std::vector<std::uint8_t>& message) { message.push_back(XorOf(message)); }

inline std::uint32_t Little32(const std::uint8_t* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::uint32_t{bytes[3]} << 24);
}

inline std::uint32_t Big32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
}

inline void AppendBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace ostrel::classic::wire
