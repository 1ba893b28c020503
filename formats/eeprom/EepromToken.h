// The tokens of an EEPROM parameter file and the value types of its data.
#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel {

// The codes are stored in files and tables: keep their numbers.
enum class EepromValueType : std::uint8_t {
    U8 = 0,
    S8 = 1,
    U16 = 2,
    S16 = 3,
    U32 = 4,
    S32 = 5,
    Ascii = 6,
};

enum class EepromTokenKind : std::uint8_t {
    End,      // end of the file
    Param,    // "W" and a parameter name
    Number,   // a decimal or hexadecimal number, or a "%p" fill value
    Type,     // "%u8" ... "%s32"
    Ascii,    // "%ascii" on its own
    LineEnd,  // one or more CR or LF characters
    String,   // a text followed by "%ascii"
    Text,     // free text after the numbers of an old-format line
};

struct EepromToken {
    EepromTokenKind kind = EepromTokenKind::End;
    std::int32_t number = 0;
    EepromValueType type = EepromValueType::U8;
    std::string_view text;  // a view into the scanned file
};

}  // namespace ostrel
