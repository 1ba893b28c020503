// How one simulated module is set up from the command line.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/FaultRules.h"

namespace ostrel::sim {

struct ModuleVariable {
    std::string name;
    bool isInteger = true;
    std::int64_t integer = 0;
    std::string text;
};

struct ModuleConfig {
    int index = 0;
    std::uint16_t port = 0;
    std::string personality = "downloader";
    std::string afterReset;  // personality after a reset; empty: the same one, fresh
    std::uint32_t flashSize = 4u << 20;
    std::string flashName = "SIMFLASH 32MBIT";
    std::uint32_t flashId = 0x00890018;
    std::string flashFile;  // its bytes start the flash (the rest erased); shared by the copies of the config
    std::shared_ptr<const std::vector<std::uint8_t>> flashImage;
    std::uint32_t ramSize = 1u << 20;
    std::vector<std::uint32_t> media = {0, 1, 2, 0x100, 0x1000001, 0x1000002, 0x1000003, 0xFFFFFFFF};
    std::vector<ModuleVariable> extraVariables;
    bool lineRate = false;
    // An adapter's latency timer: bytes towards the host leave at the next
    // tick of this many ms (0: at once).
    std::uint32_t adapterLatencyMs = 0;
    std::string reportFile;       // one JSON line per client session is appended here
    std::string outputDirectory;  // where the output files go (empty: nowhere)
    // After each final reset the module leaves (DSR low) for this many ms and
    // a fresh one takes its place; none when unset.
    std::optional<std::uint32_t> swapGapMs;
    bool silentModemLines = false;  // never notify the modem lines
    bool noDsr = false;             // DSR stays low, as on a line without it
    std::vector<FaultRule> faults;
    bool corruptLowestBit = false;  // corruptions flip bit 0, not a random bit
    // Options that a personality registered, by name without "--"; each
    // occurrence adds a value ("" for an option without one).
    std::map<std::string, std::vector<std::string>> settings;

    const std::string* setting(const std::string& name) const {
        auto it = settings.find(name);
        return it == settings.end() || it->second.empty() ? nullptr : &it->second.back();
    }
};

}  // namespace ostrel::sim
