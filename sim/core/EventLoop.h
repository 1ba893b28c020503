// Serves every module from one thread with poll(): their listening sockets,
// their clients, their line-rate queues and wake-ups. SIGTERM and SIGINT end
// the loop; SIGUSR1 asks for the output files now.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "sim/core/Module.h"

namespace ostrel::sim {

class EventLoop {
public:
    explicit EventLoop(std::vector<std::unique_ptr<Module>>& modules) : modules_(modules) {}

    // Runs until a termination signal; onDumpRequest runs for each SIGUSR1.
    void run(const std::function<void()>& onDumpRequest);

private:
    std::vector<std::unique_ptr<Module>>& modules_;
};

}  // namespace ostrel::sim
