// Check bytes and number layouts of the classic wire.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::sim::classic {

// Computes XOR check bytes and converts 32-bit numbers to and from either byte order, byte by
// byte, so the host's own order does not matter. The readers take four bytes unchecked, which the
// caller must provide. Over a message with its own XOR byte, xorOf() gives 0.
inline std::uint8_t xorOf(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < count; ++i) x ^= bytes[i];
    return x;
}

inline std::uint32_t little32(const std::uint8_t* bytes) {
    // Widened before shifting, since a byte would otherwise become a signed int.
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

inline std::uint32_t big32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

inline void appendLittle32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void appendBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace ostrel::sim::classic
