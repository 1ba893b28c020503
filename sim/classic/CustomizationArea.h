// Where the classic downloader puts customization blocks: in its
// customization area, after the last programmed byte there (on a 4-byte
// boundary), or nowhere when the block does not fit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/classic/ClassicSettings.h"

namespace ostrel::sim::classic {

std::optional<std::uint32_t> placeCustomizationBlock(const std::vector<std::uint8_t>& flash, const FlashArea& area,
                                                     std::uint32_t size);

}  // namespace ostrel::sim::classic
