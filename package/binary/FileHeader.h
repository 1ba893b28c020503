// The 128-byte header that may start a binary file: where the image goes,
// how long it is and which check value the target verifies. Multi-byte
// fields are little-endian; bytes not listed here are not interpreted.
//
//   0  2  magic "QX"            28 4  medium identifier
//   2  2  version (<= 260)      32 4  start address
//   4  4  image size            36 4  options (bit 0: no 32-byte trailer,
//  24  4  check value                  bit 1: extra value valid)
//                               40 1  download kind
//                               44 4  extra value
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ostrel {

inline constexpr std::size_t kFileHeaderSize = 128;
// Headers of a higher version are no headers: the file is raw data.
inline constexpr std::uint16_t kMaxHeaderVersion = 260;
// From this version on the check value is meaningful.
inline constexpr std::uint16_t kCheckValueVersion = 259;

struct FileHeader {
    std::uint16_t version = 0;
    std::uint32_t size = 0;
    std::uint32_t checkValue = 0;
    std::uint32_t medium = 0;
    std::uint32_t startAddress = 0;
    std::uint32_t options = 0;
    std::uint8_t downloadKind = 0;
    std::uint32_t extraValue = 0;
    // The 128 bytes as read, missing bytes zero.
    std::array<std::uint8_t, kFileHeaderSize> bytes{};

    bool hasCheckValue() const { return version >= kCheckValueVersion; }
    // Options bit 0 clear: the image carries a 32-byte trailer.
    bool hasTrailer() const { return (options & 1u) == 0; }
    bool extraValueValid() const { return (options & 2u) != 0; }
};

// Decodes the first bytes of a file; length may be shorter than 128 (the
// missing bytes count as zero). Empty when the bytes are no valid header.
std::optional<FileHeader> ParseFileHeader(const std::uint8_t* data, std::size_t length);

}  // namespace ostrel
