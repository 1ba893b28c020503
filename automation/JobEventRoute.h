// Which client hears of which job: the client whose call started the job on
// a port is told of its start, its progress (at most four times a second,
// and only when it moved) and its end; nobody else is.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class JobEventRoute {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kProgressInterval = std::chrono::milliseconds(250);

    // `client` asked for a start on `port`. On a busy port the start is
    // refused at once: that end goes to `client`, the running job stays
    // the other's.
    void Started(const std::string& port, const std::string& client, bool portBusy);
    // The client to tell of the job's progress now, when that is due.
    std::optional<std::string> ProgressDue(const std::string& port, int percent, std::int64_t bytes,
                                           Clock::time_point now);
    // The client to tell of the end on `port`, if any.
    std::optional<std::string> Ended(const std::string& port);
    // A client that left the bus hears of nothing any more.
    void ClientLeft(const std::string& client);

private:
    struct Job {
        std::string client;
        std::optional<std::pair<int, std::int64_t>> shown;
        Clock::time_point shownAt;
    };
    std::map<std::string, Job> jobs_;
    // Refused starts on busy ports, whose end comes before any other there.
    std::vector<std::pair<std::string, std::string>> refusals_;
};

}  // namespace ostrel
