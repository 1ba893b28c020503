// The line speeds the classic boot ROMs and RAM downloader know by code.
#pragma once

#include <cstdint>
#include <optional>

namespace ostrel::sim::classic {

struct RateCode {
    std::uint8_t code;
    std::uint32_t rate;
};

inline constexpr RateCode RATE_CODES[] = {{1, 2400},   {2, 4800},   {3, 9600},   {7, 115200},
                                          {8, 230400}, {9, 460800}, {10, 921600}};

inline std::optional<std::uint32_t> rateOfCode(std::uint8_t code) {
    for (const auto& entry : RATE_CODES) {
        if (entry.code == code) return entry.rate;
    }
    return std::nullopt;
}

// The speed at which the ROMs wake and the RAM downloader starts.
inline constexpr std::uint32_t WAKE_RATE = 2400;

}  // namespace ostrel::sim::classic
