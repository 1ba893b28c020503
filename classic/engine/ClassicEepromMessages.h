// The classic program's own wording and code for each failure that the
// EEPROM file reader raises (codes 71 to 77; 72 for anything else).
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::classic {

struct ClassicEepromError {
    std::int32_t code;
    std::string message;
};

ClassicEepromError TranslateEepromFailure(const std::string& readerMessage);

}  // namespace ostrel::classic
