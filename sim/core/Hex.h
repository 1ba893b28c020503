// Bytes as upper-case hexadecimal text, two digits each, no separators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::sim {

inline std::string toHex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

}  // namespace ostrel::sim
