// Serves every module from one thread with poll(): their listening sockets,
// their clients, their line-rate queues and wake-ups. SIGTERM and SIGINT end
// the loop; SIGUSR1 asks for the output files now. With a stepped clock,
// time moves by "advance MS" lines on standard input, each answered on
// standard output by "ostrel-sim: clock at T ms" once all that fell due ran.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/Module.h"

namespace ostrel::sim {

class EventLoop {
public:
    // Installs the signal handlers at once, so that a signal that arrives
    // after the listening lines were printed is never lost.
    explicit EventLoop(std::vector<std::unique_ptr<Module>>& modules);

    // Runs until a termination signal; onDumpRequest runs for each SIGUSR1.
    void run(const std::function<void()>& onDumpRequest);

private:
    void serviceAll();
    void readClockSteps();
    void advanceClock(Milliseconds step);

    std::vector<std::unique_ptr<Module>>& modules_;
    bool stepsOpen_;     // standard input carries clock steps
    std::string steps_;  // an incomplete step line
};

}  // namespace ostrel::sim
