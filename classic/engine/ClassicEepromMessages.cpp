/*
 * Turns a failure text raised by the EEPROM file reader into the code and wording reported for the
 * job. The lookup walks a fixed table from the top and takes the first entry whose prefix begins
 * the text, so whatever the reader adds after that prefix is dropped.
 */
#include "classic/engine/ClassicEepromMessages.h"

#include <string_view>

#include "classic/engine/ClassicCodes.h"

namespace ostrel::classic {
namespace {

struct Translation {
    std::string_view readerPrefix;
    std::string_view message;
    std::int32_t code;
};

// Matching is case-sensitive, so the left column has to follow the reader's spelling exactly. An
// entry whose prefix begins another entry's prefix must stand below it, or the longer one is never
// reached.
constexpr Translation kTranslations[] = {
    {"Invalid character", "Invalid character", code::kEepromSyntax},
    {"Parsing error", "parse error", code::kEepromSyntax},
    {"Syntax error: bad hex number", "Bad hex number", code::kEepromType},
    {"Syntax error: bad decimal number", "Bad decimal number", code::kEepromSyntax},
    {"unknown type for", "Unknown type, check definitions", code::kEepromSyntax},
    {"deprecated parameter", "Deprecated function, convert to new format", code::kEepromDeprecated},
    {"expecting unsigned value", "Expecting unsigned value", code::kEepromType},
    {"missing bit field description", "Incorrect bit fields declaration", code::kEepromType},
    {"incorrect bit field declaration", "Incorrect bit fields declaration", code::kEepromType},
    {"invalid bit field value", "Invalid bit field value", code::kEepromType},
    {"bit field overflow", "Bit field overflow", code::kEepromType},
    {"unsigned char value overflow", "u8 value overflow", code::kEepromOverflow},
    {"s8 value overflow", "s8 value overflow", code::kEepromOverflow},
    {"u16 value overflow", "u16 value overflow", code::kEepromOverflow},
    {"s16 value overflow", "s16 value overflow", code::kEepromOverflow},
    {"not enough data", "Not enough data", code::kEepromSize},
    {"too much data", "Too many elements", code::kEepromSize},
    {"text too long", "parameter too large", code::kEepromTooLarge},
};

}  // namespace

ClassicEepromError TranslateEepromFailure(const std::string& readerMessage) {
    for (const Translation& t : kTranslations) {
        if (readerMessage.starts_with(t.readerPrefix)) return {t.code, std::string(t.message)};
    }
    // Without a match, the reader's text goes out unchanged under the syntax code.
    return {code::kEepromSyntax, readerMessage};
}

}  // namespace ostrel::classic
