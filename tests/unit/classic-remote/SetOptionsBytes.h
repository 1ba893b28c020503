// A "setopt" record written field by field at its offsets, as a client
// writes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ostrel::test {

struct SetOptionsBytes {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1036, 0);

    SetOptionsBytes& u8(std::size_t at, std::uint8_t value) {
        bytes[at] = value;
        return *this;
    }
    SetOptionsBytes& u32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return *this;
    }
    SetOptionsBytes& text(std::size_t at, const std::string& value) {
        std::memcpy(bytes.data() + at, value.data(), value.size());
        return *this;
    }
    SetOptionsBytes& port(int number) { return u8(20, static_cast<std::uint8_t>(number)); }
    SetOptionsBytes& rate(std::uint32_t value) { return u32(21, value); }
    SetOptionsBytes& workingDir(const std::string& value) { return text(25, value); }
    SetOptionsBytes& binaries(const std::string& value) { return text(225, value); }
    SetOptionsBytes& eeprom(const std::string& value) { return text(425, value); }
    SetOptionsBytes& customization(const std::string& value) { return text(625, value); }
};

}  // namespace ostrel::test
