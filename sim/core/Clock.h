// The one clock of the simulator: the steady clock, or a stepped clock that
// stands still until the event loop moves it (--stepped-clock), so that a
// test decides when time passes and no time window depends on the machine.
#pragma once

#include <chrono>

namespace ostrel::sim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Milliseconds = std::chrono::milliseconds;

class SimClock {
public:
    static TimePoint now() { return stepped_ ? steppedNow_ : Clock::now(); }
    static bool stepped() { return stepped_; }
    // From now on time moves only by advanceTo().
    static void useSteps() {
        stepped_ = true;
        steppedNow_ = TimePoint{};
    }
    static void advanceTo(TimePoint when) { steppedNow_ = when; }

private:
    static inline bool stepped_ = false;
    static inline TimePoint steppedNow_{};
};

}  // namespace ostrel::sim
