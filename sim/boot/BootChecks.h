// The checks and number layouts of the boot ROM packets: the XOR check byte,
// the sum check pair, Adler-32 and little-endian words.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace ostrel::sim::boot {

using Bytes = std::vector<std::uint8_t>;

inline std::uint8_t xorOf(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < count; ++i) x ^= bytes[i];
    return x;
}

// s1 and s2 run modulo 255 over the bytes; the pair is
// ((s1 + s2) mod 255) XOR 0xFF, then s2.
inline std::array<std::uint8_t, 2> sumPair(const std::uint8_t* bytes, std::size_t count) {
    unsigned s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        s1 = (s1 + bytes[i]) % 255;
        s2 = (s2 + s1) % 255;
    }
    return {static_cast<std::uint8_t>(((s1 + s2) % 255) ^ 0xFF), static_cast<std::uint8_t>(s2)};
}

inline std::uint32_t adler32Of(const Bytes& bytes) {
    return static_cast<std::uint32_t>(::adler32(1, bytes.data(), static_cast<uInt>(bytes.size())));
}

inline std::uint32_t readLittle32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

inline void appendLittle32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace ostrel::sim::boot
