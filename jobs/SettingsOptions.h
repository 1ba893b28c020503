// The download options of a start from the settings record.
#pragma once

#include <string>

#include "core/DownloadOptions.h"
#include "settings/AppSettings.h"

namespace ostrel {

// The record of a start from the settings: the window, "-AutoStart" and
// each port of a "-C" run.
DownloadOptions FillFromSettings(const AppSettings& settings, const std::string& port);

}  // namespace ostrel
