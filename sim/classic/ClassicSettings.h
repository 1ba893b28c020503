// The options of the classic module (boot ROM and RAM downloader), read
// from the module's settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/boot/ExpectedPrograms.h"
#include "sim/classic/ClassicFaults.h"
#include "sim/core/Clock.h"
#include "sim/core/ModuleConfig.h"

namespace ostrel::sim::classic {

using Bytes = std::vector<std::uint8_t>;

struct FlashArea {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    bool contains(std::uint32_t at) const { return at >= address && at - address < size; }
};

enum class Cpu { Hornbeam = 1, Linden = 2, Spruce = 3 };

struct ClassicSettings {
    Cpu cpu = Cpu::Hornbeam;
    bool needsFf = false;             // the ROM sleeps until an 0xFF arrives at 300 bit/s
    boot::ExpectedPrograms programs;  // empty: any program is the downloader
    std::array<std::uint8_t, 4> version{1, 0, 0, 1};
    bool unknownFlash = false;
    std::uint32_t sectorSize = 64u << 10;
    Milliseconds eraseTime{2};  // per erase step
    FlashArea objects;
    FlashArea customization;
    std::uint8_t noSpaceError = 0x35;
    std::uint32_t uploadBlock = 256;
    ClassicFaults faults;
};

// The flash size in the detection answer counts units of 256 KB.
inline constexpr std::uint32_t FLASH_UNIT = 256u << 10;

// Reads the settings and the expected programs; false with a message naming
// the option at fault.
bool readClassicSettings(const ModuleConfig& config, ClassicSettings& settings, std::string& error);

}  // namespace ostrel::sim::classic
