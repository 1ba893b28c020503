// JSON Lines on a stream, one object per event, for scripts that follow a
// console run: "start", "phase", "progress", "target" and "result" per job,
// then one "summary". Every object has "event"; the fields are listed in the
// README.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "app/JobListener.h"
#include "app/PortJobStates.h"

namespace ostrel {

class JsonEventWriter : public JobListener {
public:
    using Clock = std::chrono::steady_clock;

    explicit JsonEventWriter(std::ostream& out) : out_(out), runStart_(Clock::now()) {}

    void JobStarted(const JobStart& start) override;
    // "phase" when status or detail changed, "target" once the module is
    // known, "progress" at most four times a second per port.
    void JobsRunning(const std::vector<JobLine>& lines) override;
    void JobEnded(const JobEnd& end) override;
    // The last line: ports, succeeded, failed, elapsed.
    void Summary();

private:
    struct PortState {
        Clock::time_point started;
        Clock::time_point lastProgress;
        std::int64_t lastBytes = 0;
        std::optional<std::int64_t> totalBytes;
        std::string status, detail;
        bool targetShown = false;
    };
    void Phase(const JobLine& line, PortState& state);
    void Progress(const JobLine& line, PortState& state);
    void Emit(const std::string& object);

    std::ostream& out_;
    Clock::time_point runStart_;
    PortJobStates<PortState> ports_;
    int succeeded_ = 0;
    int failed_ = 0;
};

}  // namespace ostrel
