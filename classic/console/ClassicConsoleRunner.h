// Runs classic jobs without a window: one job per port, their progress as
// stderr lines while they run, then one result line per port. A stop
// request (SIGINT, SIGTERM) aborts every job.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "classic/engine/ClassicJob.h"

namespace ostrel::classic {

struct PortResult {
    std::string port;
    std::int32_t code = 0;
    std::string status;
};

class ClassicConsoleRunner {
public:
    ClassicConsoleRunner(std::ostream& err, std::string programDirectory)
        : err_(err), programDirectory_(std::move(programDirectory)) {}

    // Runs the job on every port at once and returns their results in port
    // order. Set `stop` (from a signal handler) to abort them.
    std::vector<PortResult> run(const ClassicJob& job, const std::vector<std::string>& ports,
                                const std::atomic<bool>& stop);

private:
    std::ostream& err_;
    std::string programDirectory_;
};

// "ostrel-classic: COM1: [0] Process successful"
std::string ResultLine(const PortResult& result);

}  // namespace ostrel::classic
