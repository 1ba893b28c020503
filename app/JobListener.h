// Who else follows the jobs besides the view: the start of each job, the
// running jobs a few times a second, and each end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/JobLines.h"
#include "core/ErrorCode.h"
#include "link/port/PhaseLog.h"

namespace ostrel {

struct JobStart {
    std::string port;
    std::string device;  // where the port leads
    std::vector<std::string> files;
    std::string rate;
    // What the job will send of its files; none when only the running
    // package can tell.
    std::optional<std::int64_t> totalBytes = 0;
    std::string origin = {};  // who started it: window, console, automation, station
};

struct JobEnd {
    std::string port;
    ErrorCode code = 0;
    std::string message;     // the text of the code
    std::string resultLine;  // "[ERR ...] ..."
    std::int64_t bytes = 0;
    bool partialFlash = false;             // ended between the first and last byte of a flash image
    std::vector<PhaseRecord> phases = {};  // in the order they ran
};

class JobListener {
public:
    virtual ~JobListener() = default;
    virtual void JobStarted(const JobStart& start) = 0;
    virtual void JobsRunning(const std::vector<JobLine>& lines) = 0;
    virtual void JobEnded(const JobEnd& end) = 0;
};

}  // namespace ostrel
