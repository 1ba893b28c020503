/*
 * Finds the free spot by scanning the area backwards for the last byte that is not 0xFF, so the
 * area must lie inside the flash.
 */
#include "sim/classic/CustomizationArea.h"

namespace ostrel::sim::classic {

std::optional<std::uint32_t> placeCustomizationBlock(const std::vector<std::uint8_t>& flash, const FlashArea& area,
                                                     std::uint32_t size) {
    std::uint64_t free = area.address;
    for (std::uint64_t at = std::uint64_t{area.address} + area.size; at > area.address; --at) {
        if (flash[at - 1] != 0xFF) {
            // at is one past that byte: with the byte at 0x1004, at is 0x1005 and free becomes
            // 0x1008.
            free = (at + 3) / 4 * 4;
            break;
        }
    }
    if (free + size > std::uint64_t{area.address} + area.size) return std::nullopt;
    return static_cast<std::uint32_t>(free);
}

}  // namespace ostrel::sim::classic
