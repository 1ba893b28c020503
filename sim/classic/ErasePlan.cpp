#include "sim/classic/ErasePlan.h"

#include <set>

namespace ostrel::sim::classic {

namespace {

constexpr std::size_t MAX_STEPS = 255;

void addRegion(std::set<std::uint32_t>& sectors, std::uint64_t address, std::uint64_t size, std::uint32_t sectorSize,
               std::uint32_t flashSize) {
    const std::uint64_t end = std::min<std::uint64_t>(address + size, flashSize);
    for (std::uint64_t at = address / sectorSize * sectorSize; at < end; at += sectorSize) {
        sectors.insert(static_cast<std::uint32_t>(at));
    }
}

}  // namespace

std::vector<EraseStep> planErase(const StartFrame& start, const ClassicSettings& settings, std::uint32_t flashSize) {
    std::set<std::uint32_t> sectors;
    const std::uint32_t sectorSize = settings.sectorSize;
    if (start.eraseFlags & erase::WHOLE) {
        addRegion(sectors, 0, flashSize, sectorSize, flashSize);
    } else {
        if (start.has(operation::BINARY)) {
            for (const auto& slot : start.slots) addRegion(sectors, slot.address, slot.size, sectorSize, flashSize);
        }
        if (start.eraseFlags & erase::OBJECTS) {
            addRegion(sectors, settings.objects.address, settings.objects.size, sectorSize, flashSize);
        }
        if (start.eraseFlags & erase::CUSTOMIZATION) {
            addRegion(sectors, settings.customization.address, settings.customization.size, sectorSize, flashSize);
        }
    }
    const std::size_t perStep = (sectors.size() + MAX_STEPS - 1) / MAX_STEPS;
    std::vector<EraseStep> steps;
    for (std::uint32_t sector : sectors) {
        if (steps.empty() || steps.back().sectors.size() == perStep) steps.push_back({sector, {}});
        steps.back().sectors.push_back(sector);
    }
    return steps;
}

}  // namespace ostrel::sim::classic
