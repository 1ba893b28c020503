// Where finished EEPROM parameters go, and the factory that sends every
// parameter it makes to such a place when the parser commits it. The
// download step implements the sink with the EEPROM_PRG remote command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/eeprom/cvEepromParameter.h"

namespace ostrel {

class cvEepromParameterSink {
public:
    virtual ~cvEepromParameterSink() = default;

    // Writes one finished parameter into the module and waits until it is
    // written; failures pass to the caller as they are.
    virtual void program(const cvEepromParameter& parameter) = 0;
};

// The argument of the EEPROM_PRG command: the identifier as 4 bytes, most
// significant first, then the data bytes.
std::vector<std::uint8_t> EepromProgramArgument(const cvEepromParameter& parameter);

// A command travels in one frame of at most 255 bytes: the command mark and
// code and the 4 identifier bytes leave room for this many data bytes.
inline constexpr std::size_t kMaxEepromProgramData = 255 - 2 - 4;

// The parameters it makes refuse, at commit and before anything is sent, data
// longer than kMaxEepromProgramData (cvEepromException, code 76).
class cvEepromSinkFactory final : public cvEepromParameterFactory {
public:
    explicit cvEepromSinkFactory(cvEepromParameterSink& sink) : sink_(sink) {}

    // Rows of the table that give no identifier are refused like unknown
    // names: writing them would overwrite another parameter.
    std::unique_ptr<cvEepromParameter> createFromTable(const std::string& name,
                                                       std::span<const std::int32_t> values) override;

    std::unique_ptr<cvEepromParameter> createExplicit(const std::string& name, std::uint32_t identifier,
                                                      std::int32_t size) override;

private:
    cvEepromParameterSink& sink_;
};

}  // namespace ostrel
