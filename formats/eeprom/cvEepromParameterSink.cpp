#include "formats/eeprom/cvEepromParameterSink.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/Exceptions.h"
#include "formats/eeprom/EepromTableEncoder.h"

namespace ostrel {
namespace {

constexpr ErrorCode kEepromParameterTooLarge = 76;

class SinkParameter final : public cvEepromParameter {
public:
    SinkParameter(cvEepromParameterSink& sink, std::string name, std::uint32_t identifier, std::int32_t size)
        : cvEepromParameter(std::move(name), identifier, size), sink_(sink) {}

    void commit() override {
        if (data().size() > kMaxEepromProgramData)
            throw cvEepromException(
                "the parameter " + name() + " is too large to send: " + std::to_string(data().size()) +
                    " data bytes, at most " + std::to_string(kMaxEepromProgramData) + " fit in one EEPROM_PRG command",
                kEepromParameterTooLarge);
        sink_.program(*this);
    }

private:
    cvEepromParameterSink& sink_;
};

}  // namespace

std::vector<std::uint8_t> EepromProgramArgument(const cvEepromParameter& parameter) {
    const std::uint32_t id = parameter.identifier();
    std::vector<std::uint8_t> argument(4 + parameter.data().size());
    for (int i = 0; i < 4; ++i) argument[i] = static_cast<std::uint8_t>(id >> (24 - 8 * i));
    std::copy(parameter.data().begin(), parameter.data().end(), argument.begin() + 4);
    return argument;
}

std::unique_ptr<cvEepromParameter> cvEepromSinkFactory::createFromTable(const std::string& name,
                                                                        std::span<const std::int32_t> values) {
    const EepromTableRow* row = FindEepromTableRow(name);
    if (row == nullptr || row->identifier == kNoIdentifier) {
        throw cvEepromException("unknown parameter " + name);
    }
    auto parameter = std::make_unique<SinkParameter>(sink_, name, static_cast<std::uint32_t>(row->identifier), 0);
    EncodeTableValues(*row, values, *parameter);
    return parameter;
}

std::unique_ptr<cvEepromParameter> cvEepromSinkFactory::createExplicit(const std::string& name,
                                                                       std::uint32_t identifier, std::int32_t size) {
    return std::make_unique<SinkParameter>(sink_, name, identifier, size);
}

}  // namespace ostrel
