// Applies the command-line options to the settings that were just loaded:
// any option given overrides the stored value and is saved with the rest.
// The options that are not settings come back in CommandLineEffects.
#pragma once

#include <optional>
#include <string>

#include "app/CommandLineParser.h"
#include "settings/AppSettings.h"

namespace ostrel {

struct CommandLineEffects {
    bool simultaneous = false;  // "-C" given, whatever its value
    int simultaneousPorts = 0;  // its value; 0 when not a number
    bool simultaneousIsNumber = false;  // the value is a whole decimal number
    bool automation = false;    // "-Embedding"
    bool registerServer = false;    // "-regserver" or "-Embedding"
    bool unregisterServer = false;  // "-unregserver"
    bool endAtOnce = false;         // "-regserver" or "-unregserver"
    bool console = false;           // "-Console": no windows even with a display
};

CommandLineEffects ApplyCommandLine(const CommandLineParser& cmd, AppSettings& settings,
                                    const std::string& moduleDir);

// The absolute path of an existing file with every symbolic link resolved,
// or nothing when it does not exist.
std::optional<std::string> ResolveExistingPath(const std::string& path);

}  // namespace ostrel
