#include "app/RunSummary.h"

#include <algorithm>

#include "core/Messages.h"

namespace ostrel {

std::string ShortMessage(const std::string& message) { return message.substr(0, message.find(": ")); }

std::string RunSummaryLine(const std::vector<PortOutcome>& outcomes) {
    const auto succeeded =
        std::count_if(outcomes.begin(), outcomes.end(), [](const PortOutcome& o) { return o.code == 0; });
    std::string line = std::to_string(succeeded) + " of " + std::to_string(outcomes.size()) + " succeeded";
    std::string failed;
    for (const PortOutcome& outcome : outcomes) {
        if (outcome.code == 0) continue;
        failed += (failed.empty() ? "" : ", ") + outcome.port + " (" + std::to_string(outcome.code) + " " +
                  ShortMessage(MessageOf(outcome.code)) + ")";
    }
    return failed.empty() ? line : line + "; failed: " + failed;
}

}  // namespace ostrel
