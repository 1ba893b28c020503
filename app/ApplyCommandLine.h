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
    bool simultaneous = false;            // "-C" given, whatever its value
    int simultaneousPorts = 0;            // its value; 0 when not a number
    bool simultaneousIsNumber = false;    // the value is a whole decimal number
    std::optional<std::string> portList;  // "-Ports LIST", as given
    std::optional<int> stationModules;    // "-Station N": modules per port, 0 without a limit
    bool automation = false;              // "-Embedding"
    bool registerServer = false;          // "-regserver" or "-Embedding"
    bool unregisterServer = false;        // "-unregserver"
    bool endAtOnce = false;               // "-regserver" or "-unregserver"
    bool console = false;                 // "-Console": no windows even with a display
};

CommandLineEffects ApplyCommandLine(const CommandLineParser& cmd, AppSettings& settings, const std::string& moduleDir);

// A file opened from the desktop ("-FullPathFile"): its directory, its name,
// and the list that its extension names ("bin" and "qpb" the binaries, "e2p"
// the EEPROM files, "cus" the customization files; letter case ignored).
struct OpenedFile {
    enum class List { None, Binaries, Eeprom, Customization };
    std::string directory;
    std::string name;
    List list = List::None;
};
// Nothing when the path does not exist.
std::optional<OpenedFile> OpenFullPathFile(const std::string& path);

// The absolute path of an existing file with every symbolic link resolved,
// or nothing when it does not exist.
std::optional<std::string> ResolveExistingPath(const std::string& path);

}  // namespace ostrel
