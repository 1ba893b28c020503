// Encodes the number list of an old-format parameter as its table row says.
#pragma once

#include <cstdint>
#include <span>

#include "formats/eeprom/cvEepromParameter.h"
#include "formats/eeprom/EepromParameterTable.h"

namespace ostrel {

// Appends the values to the parameter, element by element; raises
// cvEepromException when the values do not fit the row.
void EncodeTableValues(const EepromTableRow& row, std::span<const std::int32_t> values, cvEepromParameter& parameter);

}  // namespace ostrel
