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
    std::string settingsFile;              // named when the rate is missing
};

// One sentence per problem, naming the file (and line) or value at fault;
// empty when the run may start.
std::vector<std::string> PreflightProblems(const PreflightRequest& request);

}  // namespace ostrel
