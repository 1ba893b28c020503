// The checks that run before any byte goes to a module, so that a missing
// or broken file, or a rate or port count that cannot work, is reported
// before the module is woken and its downloader installed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/AppSettings.h"

namespace ostrel {

struct PreflightRequest {
    const AppSettings& settings;
    std::optional<int> simultaneousPorts;  // "-C" given as a number
    std::string settingsFile;              // named when the rate or the working directory is wrong
    // The console refuses a job with nothing to download, erase or upload;
    // the window starts one as it always has.
    bool refuseEmptyJob = false;
};

// One sentence per problem, naming the file (and line) or value at fault;
// empty when the run may start.
std::vector<std::string> PreflightProblems(const PreflightRequest& request);

// One sentence per part of the request that the run will not carry out
// although it may start; "-Strict" refuses the run on any of them.
std::vector<std::string> PreflightWarnings(const AppSettings& settings);

}  // namespace ostrel
