// The command line of ostrel-sim.
#pragma once

#include <string>
#include <vector>

#include "sim/core/ModuleConfig.h"

namespace ostrel::sim {

struct SimOptions {
    bool help = false;
    bool version = false;
    bool trace = false;
    bool steppedClock = false;
    std::uint32_t seed = 1;
    std::string outputDirectory;
    std::string reportFile;
    std::vector<ModuleConfig> modules;
};

// Fills options from argv; false with a message naming the option at fault.
bool parseOptions(const std::vector<std::string>& arguments, SimOptions& options, std::string& error);

std::string helpText();

// The help text as a roff manual page, section 1.
std::string manPage(const std::string& version);

// "4M", "512K", "0x1000", "65536".
bool parseSize(const std::string& text, std::uint64_t& value);

}  // namespace ostrel::sim
