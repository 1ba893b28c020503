// What a job listener keeps of each port's job, from its start to its end.
// A start refused because its port is busy begins and ends while that
// port's job runs: each start keeps a state of its own and the latest
// ends first, so that the refusal never takes the running job's place.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

template <typename State>
class PortJobStates {
public:
    State& Started(const std::string& port) { return states_[port].emplace_back(); }

    // The job that runs on `port`: its earliest start not ended yet.
    State* Running(const std::string& port) {
        const auto found = states_.find(port);
        return found == states_.end() ? nullptr : &found->second.front();
    }

    // The state of the start that ends now, or nothing when none began.
    std::optional<State> Ended(const std::string& port) {
        const auto found = states_.find(port);
        if (found == states_.end()) return std::nullopt;
        State state = std::move(found->second.back());
        found->second.pop_back();
        if (found->second.empty()) states_.erase(found);
        return state;
    }

private:
    std::map<std::string, std::vector<State>> states_;  // never an empty list
};

}  // namespace ostrel
