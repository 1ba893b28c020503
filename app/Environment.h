// What the program learns from its surroundings at start-up.
#pragma once

#include <string>

namespace ostrel {

// The directory that holds the settings, the port map and the result files
// (see InstallLayout). Without a trailing "/".
std::string ProgramDirectory();

// The directory whose builtins.qpf the jobs read: the configuration
// directory when the user put one there, else the installed data.
std::string BuiltinsDirectory();

// The directory whose "help" folder holds the help pages, chosen the same way.
std::string HelpDirectory();

// How many times wider than usual every time limit with the module is:
// OSTREL_TIMEOUT_SCALE when it is a whole number above 1, else 1. Tests on
// a loaded machine set it; it never narrows a limit.
int TimeoutScale();

// The running program's absolute path.
std::string ProgramPath();

// True when a graphical display can be reached (X11 or Wayland).
bool DisplayAvailable();

// The product name and version compiled into the program.
struct VersionInfo {
    std::string productName;
    std::string productVersion;
};
VersionInfo ReadVersionInfo();

}  // namespace ostrel
