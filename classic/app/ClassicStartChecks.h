// The checks a start from the window (or AutoStart) passes before its job
// is made, in order: the RAM downloaders beside the program, the upload
// directory, the binaries' headers, addresses and number, then the rate. The first
// failure is the message the user sees; nothing has touched a port yet.
#pragma once

#include <string>

#include "classic/app/ClassicSettings.h"

namespace ostrel::classic {

// Where the RAM downloaders lie: the module directory when it holds them
// (an OSTREL_HOME set up for them), else beside the program, else the
// installed data directory.
std::string RamProgramDirectory(const std::string& moduleDir);

// "" when the start may go on; otherwise the message, for example
// "Fatal error : wrong path\ndwlcpu2.bin could not be found".
std::string StartCheckMessage(const ClassicSettings& settings, const std::string& programDirectory);

}  // namespace ostrel::classic
