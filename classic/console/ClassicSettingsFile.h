// Reads the classic job from the classic program's Ostrel.ini (sections
// Download and Advanced, the classic keys); a missing file leaves the
// defaults.
#pragma once

#include <string>

#include "classic/engine/ClassicJob.h"

namespace ostrel::classic {

ClassicJob LoadClassicJob(const std::string& iniPath);

}  // namespace ostrel::classic
