// The human end of a run on several ports: one line on stderr that says how
// many jobs succeeded and which failed with what.
#pragma once

#include <string>
#include <vector>

#include "core/ErrorCode.h"

namespace ostrel {

struct PortOutcome {
    std::string port;
    ErrorCode code = 0;
};

// "6 of 8 succeeded; failed: COM3 (140 Fatal timeout error), COM6 (...)";
// the failed ports in the order given, each with its code and the first
// clause of the code's message.
std::string RunSummaryLine(const std::vector<PortOutcome>& outcomes);

// The first clause of a message: the text before its first ": ".
std::string ShortMessage(const std::string& message);

}  // namespace ostrel
