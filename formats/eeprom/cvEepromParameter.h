// One EEPROM parameter on its way to the module: its identifier and the
// bytes to write, and the factory through which the parser makes them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/eeprom/EepromToken.h"

namespace ostrel {

class cvEepromParameter {
public:
    cvEepromParameter(std::string name, std::uint32_t identifier, std::int32_t size);
    virtual ~cvEepromParameter() = default;
    cvEepromParameter(const cvEepromParameter&) = delete;
    cvEepromParameter& operator=(const cvEepromParameter&) = delete;

    // Writes the finished parameter into the module.
    virtual void commit() = 0;

    // Checks the value against its type and appends its bytes, least
    // significant first.
    void appendValue(std::int32_t value, EepromValueType type);

    // Appends exactly size() bytes: the text without trailing spaces,
    // padded with zero bytes or cut.
    void appendText(std::string_view text);

    const std::string& name() const { return name_; }
    std::uint32_t identifier() const { return identifier_; }
    std::int32_t size() const { return size_; }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::string name_;
    std::uint32_t identifier_;
    std::int32_t size_;
    std::vector<std::uint8_t> data_;
};

// Makes the parameters of a file. create* return a parameter whose commit()
// sends it; the parser hands each one back to dispose() when it is done.
class cvEepromParameterFactory {
public:
    virtual ~cvEepromParameterFactory() = default;

    // An old-format parameter: the name is looked up in the parameter table,
    // which gives its identifier and how the values are encoded.
    virtual std::unique_ptr<cvEepromParameter> createFromTable(const std::string& name,
                                                               std::span<const std::int32_t> values) = 0;

    // A new-format parameter with empty data; the parser appends its values.
    virtual std::unique_ptr<cvEepromParameter> createExplicit(const std::string& name, std::uint32_t identifier,
                                                              std::int32_t size) = 0;

    virtual void dispose(std::unique_ptr<cvEepromParameter> parameter) { parameter.reset(); }
};

}  // namespace ostrel
