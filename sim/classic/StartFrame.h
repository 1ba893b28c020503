// The start frame with which the host announces a whole classic job: tag
// items (0xDA count; per binary 0xDD size and 0xCC address; 0xBB erase
// flags; 0x99 01 00 00; 0x88 reset; 0x77 and 160 random bytes; 0x66 0x0F;
// 0x55 0x0D; 0xAA operation flags). 32-bit values are little-endian and
// each is followed by 0x00.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::sim::classic {

namespace operation {
inline constexpr std::uint8_t BINARY = 0x01;
inline constexpr std::uint8_t EEPROM = 0x02;
inline constexpr std::uint8_t TERMINAL_DATA = 0x04;
inline constexpr std::uint8_t ERASE_WHOLE = 0x08;
inline constexpr std::uint8_t UPLOAD = 0x10;
inline constexpr std::uint8_t CUSTOMIZATION = 0x20;
inline constexpr std::uint8_t MULTI = 0x40;
inline constexpr std::uint8_t EXTERNAL_RAM = 0x80;
}  // namespace operation

namespace erase {
inline constexpr std::uint8_t WHOLE = 0x01;
inline constexpr std::uint8_t OBJECTS = 0x02;
inline constexpr std::uint8_t CUSTOMIZATION = 0x10;
}  // namespace erase

struct BinarySlot {
    std::uint32_t size = 0;
    std::uint32_t address = 0;
};

struct StartFrame {
    std::uint32_t count = 0;        // as announced; the slots may be fewer
    std::vector<BinarySlot> slots;  // one per 0xDD/0xCC pair
    std::uint8_t eraseFlags = 0;
    std::uint8_t reset = 0;
    std::uint8_t operations = 0;

    bool has(std::uint8_t flag) const { return (operations & flag) != 0; }
    // A size and date trailer and a checksum follow the single binary.
    bool expectsChecksum() const {
        return has(operation::BINARY) && has(operation::TERMINAL_DATA) && !has(operation::MULTI) &&
               !has(operation::UPLOAD);
    }
    // For the command log.
    std::string describe() const;
};

// The frame's items in order; nullopt with the reason when one is missing
// or wrong.
std::optional<StartFrame> parseStartFrame(const std::vector<std::uint8_t>& frame, std::string& why);

}  // namespace ostrel::sim::classic
