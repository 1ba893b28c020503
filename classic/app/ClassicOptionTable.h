// Every option of ostrel-classic in one table, in the order they apply to
// the settings: the parser knows its names from it, the warnings check
// values against it, and "--help" is written from it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/HelpText.h"
#include "app/OptionTable.h"

namespace ostrel::classic {

std::span<const OptionSpec> ClassicOptions();

// The console serves the remote-control service until SIGINT or SIGTERM.
inline constexpr std::string_view kServeOption = "-Serve";

// What "--help" and the manual page say.
ProgramUsage ClassicUsage();

// "--help": usage, the options by group, exit status, files and examples.
std::string ClassicUsageText();

}  // namespace ostrel::classic
