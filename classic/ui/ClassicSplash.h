// The start-up banner of ostrel-classic: the picture Splash.bmp with the
// product name and version written over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/Splash.h"

namespace ostrel::classic {

inline constexpr const char* kSplashFileName = "Splash.bmp";

// Where Splash.bmp is looked for, in order: the directory of the RAM
// programs, then the program's own folder and its installed data, so that a
// module directory with RAM programs but no picture still shows the
// program's own.
std::vector<std::string> SplashDirectories(const std::string& programDirectory);

// The banner from the first readable Splash.bmp of `directories`, or none.
std::unique_ptr<Splash> NewClassicSplash(const std::vector<std::string>& directories, const std::string& productName,
                                         const std::string& productVersion);

}  // namespace ostrel::classic
