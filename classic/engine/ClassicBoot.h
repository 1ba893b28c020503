// Wakes the module's boot ROM at 2400 baud and loads a program into its
// RAM: the RAM downloader of the CPU type from the program directory, or
// the job's first binary when it is to run from internal RAM. Hornbeam and
// Spruce boot by a 5-byte boot frame and take packets; Linden boots by a
// speed byte and takes XMODEM blocks; AutoDetect tries the speed byte and
// then the boot frame, once.
#pragma once

#include <string>

#include "classic/engine/ClassicSession.h"

namespace ostrel::classic {

// The RAM downloader file of a CPU type (1..3).
std::string RamDownloaderName(int cpuType);

bool BootAndLoad(ClassicSession& session, const std::string& programDirectory);

}  // namespace ostrel::classic
