// The simulated module models by CPU family: which boot ROM they carry, the
// programs their host installs, their RAM, and the line speeds their ROMs
// know by code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::sim::boot {

enum class Placement { Internal, External };

struct FamilyModel {
    int family;
    const char* downloader;  // names of the builtin archive's members
    const char* uploader;
    std::uint32_t internalRam;  // bytes
    std::uint32_t externalRam;
    std::uint32_t firstStageLength;  // the host's first stage, 0 when there is none
    std::uint8_t programStopBits;    // stop bits of the started program's UART
};

// Families 1 (played as the newer ROM, 8), 2, 3, 4, 5, 7, 8, 10, 11 and 12.
const FamilyModel* findFamily(int family);
std::string familyList();
// The default RAM sizes by family, for the help text.
std::string ramDefaults(Placement placement);

// The speeds the ROMs name by code, in order: a protocol's code counts from
// its own first entry of this list.
std::optional<std::uint32_t> speedAt(int index);
inline constexpr int SPEED_COUNT = 9;

const char* placementName(Placement placement);

}  // namespace ostrel::sim::boot
