// The one clock of the simulator.
#pragma once

#include <chrono>

namespace ostrel::sim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Milliseconds = std::chrono::milliseconds;

}  // namespace ostrel::sim
