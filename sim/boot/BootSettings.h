// The options of the simulated boot ROM, read from the module's settings:
// its family and RAM, the programs it expects, and its faults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/boot/BootFamily.h"
#include "sim/boot/ExpectedPrograms.h"
#include "sim/core/Clock.h"
#include "sim/core/ModuleConfig.h"

namespace ostrel::sim::boot {

// The answers of a ROM that faults can hit, each counted from 1: wake-up
// answers, speed answers, and answers to the blocks of a program or first
// stage.
enum class AnswerKind { Wake, Rate, Block };

// --rom-fault ACTION@KIND[=N[+K|+*]]
struct RomFault {
    enum class Action { Late, Refuse, Mute };
    Action action = Action::Mute;
    Milliseconds delay{0};
    AnswerKind kind = AnswerKind::Wake;
    std::uint64_t first = 1;
    std::uint64_t count = 0;  // 0: every answer from first on

    bool covers(std::uint64_t index) const { return index >= first && (count == 0 || index < first + count); }
};

struct BootSettings {
    const FamilyModel* model = nullptr;
    std::uint32_t internalRam = 0;
    std::uint32_t externalRam = 0;
    std::uint32_t firstStageLength = 0;
    ExpectedPrograms expected;
    std::vector<RomFault> faults;
    bool neverWakes = false;
    std::uint32_t udmBatch = 256;  // words the UART-mode chip asks for at a time
    std::uint16_t udmInfo = 1;     // its GETINFO value
};

// Reads the settings and the expected files; false with a message naming
// the option at fault.
bool readBootSettings(const ModuleConfig& config, BootSettings& settings, std::string& error);

}  // namespace ostrel::sim::boot
