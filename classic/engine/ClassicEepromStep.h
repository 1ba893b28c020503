// The EEPROM step of a classic job: each parameter file is parsed, and each
// parameter sent to the RAM downloader as soon as it is complete, one
// acknowledged frame per parameter (0x0E, n + 6, identifier, n, 0x00, data,
// XOR); 0x1F ends the step.
#pragma once

#include "classic/engine/ClassicSession.h"

namespace ostrel::classic {

// False with the job's code and status set by the failure.
bool RunEepromStep(ClassicSession& session);

}  // namespace ostrel::classic
