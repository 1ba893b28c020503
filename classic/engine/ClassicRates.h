// The line speeds of the classic wire: the one-byte code that announces a
// rate to a boot ROM or to the RAM downloader, and the rate text's value.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::classic {

// Any text outside the table ("57600" included) announces code 7, the code
// of 115200.
std::uint8_t RateCode(const std::string& rateText);

// The rate text as a number; 0 when it is no decimal number.
int RateValue(const std::string& rateText);

// The speed-byte boot runs at most at 115200: the capped rate's text.
std::string CappedRate(const std::string& rateText);

}  // namespace ostrel::classic
