// The classic command line, applied over the job read from the settings:
// "-r" rate, "-BIN" file, "-PATH" directory ("." the module directory),
// "-e" one EEPROM file (the value is one entry, ";" included), "-RAM" file
// (external RAM), "-L" hexadecimal start address, "-Reset", "-EraseAll",
// "-EraseObj", "-C" port count, "-COM" port, "-FullPathFile" path; the
// window options are accepted and have no effect here.
#pragma once

#include <string>
#include <vector>

#include "classic/engine/ClassicJob.h"

namespace ostrel::classic {

struct ClassicRun {
    ClassicJob job;
    int simultaneousPorts = 0;       // "-C": COM1..COMn
    bool help = false;
    bool version = false;
    std::vector<std::string> warnings;  // unknown options, bad values
    std::string usageError;             // non-empty: exit status 2
};

ClassicRun ApplyClassicCommandLine(ClassicJob job, const std::vector<std::string>& args,
                                   const std::string& moduleDirectory);

}  // namespace ostrel::classic
