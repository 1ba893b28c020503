// The target's variables (FLASH_SIZE, FLASH_NAME, ...), read before a
// package runs and before an upload or a read-back.
#pragma once

namespace ostrel {

class PackageHost;
class cvParameterSet;

// The target lists its variables through repeated HWDETECT commands: a
// type letter and a name, then the value; an empty name ends the list. A
// letter other than "i" or "s" raises cvPortGarbageException.
void ReadTargetVariables(PackageHost& host, cvParameterSet& variables);

}  // namespace ostrel
