// The start-up banner of ostrel-classic: the picture Splash.bmp of the
// program directory with the product name and version written over it.
#pragma once

#include <memory>
#include <string>

#include "ui/Splash.h"

namespace ostrel::classic {

inline constexpr const char* kSplashFileName = "Splash.bmp";

// The banner, or none when `directory` holds no readable Splash.bmp.
std::unique_ptr<Splash> NewClassicSplash(const std::string& directory, const std::string& productName,
                                         const std::string& productVersion);

}  // namespace ostrel::classic
