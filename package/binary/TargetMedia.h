// The target media that a download can address, by their 32-bit identifier.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

inline constexpr std::uint32_t kMediumGps = 0x1000001;
inline constexpr std::uint32_t kMediumNandFlash = 0x1000002;
// The medium of a file without a header.
inline constexpr std::uint32_t kNoMedium = 0xFFFFFFFF;

// The medium's name; "unknown" for any identifier not in the table.
std::string MediumName(std::uint32_t medium);

// Identifiers from 0x1000000 up (kNoMedium excepted) name extension media
// rather than the module's flash.
bool IsExtensionMedium(std::uint32_t medium);

}  // namespace ostrel
