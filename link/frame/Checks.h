// The check algorithms of the wire protocols and big-endian numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel {

// XOR of count bytes.
constexpr std::uint8_t XorOf(const std::uint8_t* data, std::size_t count) {
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < count; ++i) check ^= data[i];
    return check;
}

// The check byte of a buffer whose last byte is the check: the XOR of all
// bytes before it (0 for a buffer of one byte).
constexpr std::uint8_t XorCheck(const std::uint8_t* buffer, std::size_t count) {
    return count == 0 ? 0 : XorOf(buffer, count - 1);
}

// The sum check pair that follows the bytes it covers: two running sums
// modulo 255; the first byte is ((s1 + s2) mod 255) XOR 0xFF, the second s2.
constexpr std::array<std::uint8_t, 2> SumCheckPair(const std::uint8_t* data, std::size_t count) {
    unsigned s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        s1 = (s1 + data[i]) % 255;
        s2 = (s2 + s1) % 255;
    }
    return {static_cast<std::uint8_t>(((s1 + s2) % 255) ^ 0xFF), static_cast<std::uint8_t>(s2)};
}

constexpr void PutBigEndian16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

constexpr void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

constexpr std::uint32_t GetBigEndian32(const std::uint8_t* in) {
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) |
           std::uint32_t{in[3]};
}

}  // namespace ostrel
