// Remote commands of the RAM downloader: the name table that package exec:
// statements use, the name hash of plugin calls, and how each kind of
// command is laid out in its frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

struct CommandRow {
    std::string_view name;
    std::uint8_t code;
};

inline constexpr CommandRow kCommandTable[] = {
    {"ERASE_OBJ", 0x10}, {"ERASE_WHOLE", 0x11}, {"ERASE_CUSTO", 0x12}, {"ERASE_EMB", 0x13},   {"INIT", 0x20},
    {"VALIDATE", 0x21},  {"EEPROM_PRG", 0x30},  {"FLASH_REMAP", 0x31}, {"INIT_CUSTO", 0x32},  {"GET_FWCKSUM", 0x33},
    {"HWDETECT", 0x50},  {"PORT_RATE", 0x51},   {"RESET", 0xF0},       {"RESET_FWARE", 0xF1},
};

// Commands without a name: the end of a successful download job and the
// start of an upload.
inline constexpr std::uint8_t kCommandJobDone = 0xF3;
inline constexpr std::uint8_t kCommandUpload = 0x60;

// The code of a command name (exact, case-sensitive), -1 when unknown.
constexpr int CommandCode(std::string_view name) {
    for (const auto& row : kCommandTable)
        if (row.name == name) return row.code;
    return -1;
}

// The code of a command that the program itself names: a name missing from
// the table is no constant expression, so that a misspelt name does not
// compile. Names from packages go through CommandCode.
consteval std::uint8_t NamedCommand(std::string_view name) {
    for (const auto& row : kCommandTable)
        if (row.name == name) return row.code;
    throw "not a remote command of the downloader";
}

// The name of a command code, empty when it has none.
constexpr std::string_view CommandName(int code) {
    for (const auto& row : kCommandTable)
        if (row.code == code) return row.name;
    return {};
}

// The ELF symbol-table hash, characters taken as signed bytes.
constexpr std::uint32_t ElfHash(std::string_view name) {
    std::uint32_t h = 0;
    for (char c : name) {
        h = (h << 4) + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

class cvRemoteCommand {
public:
    virtual ~cvRemoteCommand() = default;
    // Writes the frame payload; a buffer too small raises cvArgumentException.
    virtual std::size_t serialise(std::uint8_t* buffer, std::size_t capacity) const = 0;
};

// 0xEE, the command code, then the argument bytes as given.
class cvCodeCommand : public cvRemoteCommand {
public:
    explicit cvCodeCommand(std::uint8_t code, std::vector<std::uint8_t> arguments = {});
    std::size_t serialise(std::uint8_t* buffer, std::size_t capacity) const override;

private:
    std::uint8_t code_;
    std::vector<std::uint8_t> arguments_;
};

// 0xEE 0x00 0x00 0x00, the hashes of the plugin and function names (big
// endian), then the data.
class cvPluginCall : public cvRemoteCommand {
public:
    cvPluginCall(std::string_view plugin, std::string_view function, std::vector<std::uint8_t> data = {});
    std::size_t serialise(std::uint8_t* buffer, std::size_t capacity) const override;

private:
    std::uint32_t pluginHash_;
    std::uint32_t functionHash_;
    std::vector<std::uint8_t> data_;
};

}  // namespace ostrel
