// Two large settings records that differ in every list entry, for tests that
// interrupt a save and expect to find one of them whole.
#pragma once

#include <string>

#include "settings/AppSettings.h"

namespace ostrel::test {

// Version 0 or 1: two megabytes of binary file names (each within the
// longest line a settings file may hold), so that writing the
// file takes long enough to be interrupted in the middle.
inline AppSettings LargeSettings(int version) {
    AppSettings settings;
    settings.rate = version == 0 ? "115200" : "921600";
    const char fill = version == 0 ? 'a' : 'b';
    for (int i = 0; i < 1500; ++i) settings.binFiles.push_back(std::to_string(i) + std::string(1500, fill) + ".bin");
    return settings;
}

}  // namespace ostrel::test
