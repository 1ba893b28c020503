// The ports of a "-Ports LIST" run, as both programs start it: the list is
// expanded once (a device plugged in later joins no run), and the view is
// told either the run's ports or why the list is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/AppView.h"

namespace ostrel {

// The expanded ports, or nothing after the view showed the refusal.
std::optional<std::vector<std::string>> ShowListedPorts(AppView& view, const std::string& list,
                                                        const std::string& moduleDir, bool withPortCount);

}  // namespace ostrel
