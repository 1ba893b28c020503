// A sink that keeps every parameter it is given as one line of text:
// the identifier as 0x%08X, then the data bytes in hex.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "formats/eeprom/cvEepromParameterSink.h"

namespace ostrel::test {

inline std::string DescribeParameter(const cvEepromParameter& parameter) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", parameter.identifier());
    std::string line = text;
    for (std::uint8_t byte : parameter.data()) {
        std::snprintf(text, sizeof text, " %02X", byte);
        line += text;
    }
    return line;
}

class RecordingSink : public cvEepromParameterSink {
public:
    void program(const cvEepromParameter& parameter) override { lines.push_back(DescribeParameter(parameter)); }
    std::vector<std::string> lines;
};

}  // namespace ostrel::test
