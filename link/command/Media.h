// The names of the target media that a binary file header can address.
#pragma once

#include <cstdint>
#include <string_view>

namespace ostrel {

struct MediumRow {
    std::uint32_t id;
    std::string_view name;
};

inline constexpr MediumRow kMediaTable[] = {
    {0, "n/a"},
    {1, "kite12"},
    {2, "kite13"},
    {0x100, "wren2"},
    {0x1000001, "GPS"},
    {0x1000002, "NAND flash"},
    {0x1000003, "EMBRIO"},
};

constexpr std::string_view MediumName(std::uint32_t id) {
    for (const auto& row : kMediaTable)
        if (row.id == id) return row.name;
    return "unknown";
}

// Media from 0x1000000 on (0xFFFFFFFF excepted) are extensions, not the
// module's flash.
constexpr bool IsExtensionMedium(std::uint32_t id) { return id >= 0x1000000u && id != 0xFFFFFFFFu; }

}  // namespace ostrel
