// The time limits tests run with: every limit with the module several times
// wider than in production, so that a loaded machine never misses a window
// that the simulated module does meet. The ostrel program gets the same
// factor through OSTREL_TIMEOUT_SCALE.
#pragma once

#include <string>

#include "link/frame/LinkTimeouts.h"

namespace ostrel::test {

inline constexpr int kTimeoutScale = 5;

inline LinkTimeouts WideTimeouts() { return Widened({}, kTimeoutScale); }

inline std::string TimeoutScaleVariable() { return "OSTREL_TIMEOUT_SCALE=" + std::to_string(kTimeoutScale); }

}  // namespace ostrel::test
