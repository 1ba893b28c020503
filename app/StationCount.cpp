#include "app/StationCount.h"

namespace ostrel {

int StationCount::NextIndex(const std::string& port) const {
    const auto tally = tallies_.find(port);
    return tally == tallies_.end() ? 1 : tally->second.flashed + tally->second.failed + 1;
}

void StationCount::Record(const std::string& port, bool succeeded) {
    Tally& tally = tallies_[port];
    ++(succeeded ? tally.flashed : tally.failed);
}

bool StationCount::WantsMore(const std::string& port) const { return modules_ == 0 || NextIndex(port) <= modules_; }

std::vector<std::string> StationCount::TallyLines(const std::vector<std::string>& ports) const {
    std::vector<std::string> lines;
    for (const std::string& port : ports) {
        const auto found = tallies_.find(port);
        const Tally tally = found == tallies_.end() ? Tally{} : found->second;
        lines.push_back(port + ": " + std::to_string(tally.flashed) + " flashed, " + std::to_string(tally.failed) +
                        " failed");
    }
    return lines;
}

}  // namespace ostrel
