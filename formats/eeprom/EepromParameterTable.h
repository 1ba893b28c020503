// The table of old-format EEPROM parameters: for each name, the identifier
// written to the module and how its list of numbers is encoded.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ostrel {

enum class EepromElementKind : std::uint8_t {
    Scalar,    // one value
    Array,     // `count` values of the same format
    BitField,  // several values packed into one word; the label gives the
               // fields as "name:width", most significant first
};

struct EepromElement {
    std::string_view label;
    // "%d" is a u8, "%u" and "%x" a u16, "%lu" and "%lx" a u32; "%c" marks
    // a character array that is no longer supported.
    std::string_view format;
    EepromElementKind kind = EepromElementKind::Scalar;
    std::uint16_t count = 1;
};

// Rows whose identifier the module's layout does not define.
inline constexpr std::int32_t kNoIdentifier = -1;

struct EepromTableRow {
    std::string_view name;
    std::uint16_t tableId;
    std::uint16_t declaredSize;  // informational: not checked against the data
    std::int32_t identifier;     // written to the module, or kNoIdentifier
    std::span<const EepromElement> elements;
    std::uint8_t groups = 1;  // the elements repeat this many times
};

std::span<const EepromTableRow> EepromParameterTable();

// The row with exactly this name (case matters), or nullptr.
const EepromTableRow* FindEepromTableRow(std::string_view name);

}  // namespace ostrel
