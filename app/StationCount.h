// The count of a station: how many modules each port flashed and how many
// failed, whether a port goes on to its next module, and the tally printed
// when the run ends.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ostrel {

class StationCount {
public:
    // `modules` per port; 0 for no limit.
    explicit StationCount(int modules = 0) : modules_(modules) {}

    // The position (from 1) of the port's next module.
    int NextIndex(const std::string& port) const;
    void Record(const std::string& port, bool succeeded);
    bool WantsMore(const std::string& port) const;
    // "COM1: 3 flashed, 0 failed", one line per port in port order.
    std::vector<std::string> TallyLines(const std::vector<std::string>& ports) const;

private:
    struct Tally {
        int flashed = 0;
        int failed = 0;
    };
    int modules_;
    std::map<std::string, Tally> tallies_;
};

}  // namespace ostrel
