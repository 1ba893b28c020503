// Applies ostrel-classic's command line over the settings just loaded: any
// option given overrides the stored value. "-e" takes its whole value as one
// EEPROM file, "-RAM" downloads into external RAM; the options that are not
// settings come back in the effects.
#pragma once

#include <optional>
#include <string>

#include "app/CommandLineParser.h"
#include "classic/app/ClassicSettings.h"

namespace ostrel::classic {

struct ClassicCommandLineEffects {
    bool simultaneous = false;            // "-C" given, whatever its value
    int simultaneousPorts = 0;            // its value; 0 when not a number
    std::optional<std::string> portList;  // "-Ports LIST", as given
    bool console = false;                 // "-Console"
    bool serve = false;                   // "-Serve"
    std::optional<int> stationModules;    // "-Station N": modules per port, 0 without a limit
};

ClassicCommandLineEffects ApplyClassicCommandLine(const CommandLineParser& commandLine, ClassicSettings& settings,
                                                  const std::string& moduleDir);

// A parser that knows the classic options ("/NoBanner" is "-NoBanner").
CommandLineParser ParseClassicCommandLine(const std::vector<std::string>& args);

}  // namespace ostrel::classic
