// Writes one journal row for every job that ends: what was sent, to which
// module (as the module reported itself) and with what result. The journal
// is opened at the first end, so that a run without jobs writes nothing; a
// journal that cannot be opened or written never changes a job's result,
// is reported once, and is tried again at the next end.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/JobListener.h"
#include "app/PortJobStates.h"
#include "journal/Journal.h"

namespace ostrel {

class JournalListener : public JobListener {
public:
    using Warn = std::function<void(const std::string&)>;

    JournalListener(std::string path, std::string program, std::string version, Warn warn);

    void JobStarted(const JobStart& start) override;
    void JobsRunning(const std::vector<JobLine>& lines) override;
    void JobEnded(const JobEnd& end) override;

    // The port's next job to start is this module of a station's count:
    // its row carries the position.
    void SetStationIndex(const std::string& port, std::int64_t index) { stationIndex_[port] = index; }

private:
    struct Running {
        JournalRow row;
        std::chrono::steady_clock::time_point started;
    };
    void Append(const JournalRow& row);
    std::vector<JournalFile> Describe(const std::vector<std::string>& paths);

    std::string path_;
    std::string program_;
    std::string version_;
    std::string host_;
    Warn warn_;
    std::unique_ptr<Journal> journal_;
    bool warned_ = false;
    PortJobStates<Running> running_;
    std::map<std::string, std::int64_t> stationIndex_;
    // Digests by path, size and time of change: a run of many ports reads
    // each file once.
    std::map<std::string, std::pair<std::string, JournalFile>> digests_;
};

}  // namespace ostrel
