// The line settings and control lines of a serial port as an RFC 2217
// client sets them. Codes are the protocol's own.
#pragma once

#include <cstdint>

namespace ostrel::sim {

namespace parity {
inline constexpr std::uint8_t NONE = 1;
inline constexpr std::uint8_t ODD = 2;
inline constexpr std::uint8_t EVEN = 3;
inline constexpr std::uint8_t MARK = 4;
inline constexpr std::uint8_t SPACE = 5;
}  // namespace parity

namespace stopsize {
inline constexpr std::uint8_t ONE = 1;
inline constexpr std::uint8_t TWO = 2;
inline constexpr std::uint8_t ONE_AND_HALF = 3;
}  // namespace stopsize

namespace modem {
inline constexpr std::uint8_t CD = 0x80;
inline constexpr std::uint8_t RI = 0x40;
inline constexpr std::uint8_t DSR = 0x20;
inline constexpr std::uint8_t CTS = 0x10;
inline constexpr std::uint8_t DELTA_CD = 0x08;
inline constexpr std::uint8_t TRAILING_RI = 0x04;
inline constexpr std::uint8_t DELTA_DSR = 0x02;
inline constexpr std::uint8_t DELTA_CTS = 0x01;
}  // namespace modem

struct LineFormat {
    std::uint32_t baudRate = 0;  // 0: never set by the client
    std::uint8_t dataBits = 8;
    std::uint8_t parity = parity::NONE;
    std::uint8_t stopBits = stopsize::ONE;

    bool operator==(const LineFormat&) const = default;

    // Bits on the wire per character: start, data, parity, stop.
    unsigned bitsPerCharacter() const {
        unsigned bits = 1u + dataBits + (parity == parity::NONE ? 0u : 1u);
        return bits + (stopBits == stopsize::TWO ? 2u : 1u);
    }
};

}  // namespace ostrel::sim
