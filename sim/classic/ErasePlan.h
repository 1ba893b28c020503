// What the classic downloader erases for a job, in steps that it reports
// one by one: the whole flash with the erase-whole flag; otherwise the
// sectors under every announced binary, the objects area (erase-objects
// flag) and the customization area (erase-customization flag). At most 255
// steps (the count travels in one byte): when more sectors are due, a step
// covers several.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/classic/ClassicSettings.h"
#include "sim/classic/StartFrame.h"

namespace ostrel::sim::classic {

struct EraseStep {
    std::uint32_t address;               // reported to the host
    std::vector<std::uint32_t> sectors;  // first addresses of the sectors it erases
};

std::vector<EraseStep> planErase(const StartFrame& start, const ClassicSettings& settings, std::uint32_t flashSize);

}  // namespace ostrel::sim::classic
