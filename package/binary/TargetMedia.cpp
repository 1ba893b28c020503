#include "package/binary/TargetMedia.h"

#include <array>
#include <utility>

namespace ostrel {
namespace {

constexpr std::array<std::pair<std::uint32_t, const char*>, 7> kMedia{{
    {0, "n/a"},
    {1, "kite12"},
    {2, "kite13"},
    {0x100, "wren2"},
    {kMediumGps, "GPS"},
    {kMediumNandFlash, "NAND flash"},
    {0x1000003, "EMBRIO"},
}};

}  // namespace

std::string MediumName(std::uint32_t medium) {
    for (const auto& [id, name] : kMedia)
        if (id == medium) return name;
    return "unknown";
}

bool IsExtensionMedium(std::uint32_t medium) { return medium >= 0x1000000 && medium != kNoMedium; }

}  // namespace ostrel
