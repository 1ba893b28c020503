// Moves a stepped clock on as real time passes, while a program that waits
// by the wall clock talks to the simulator; once stopped, the test alone
// decides when time passes again.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/SimProcess.h"

namespace ostrel::test {

class ClockFollower {
public:
    explicit ClockFollower(SimProcess& sim)
        : thread_([this, &sim] {
              using namespace std::chrono;
              auto last = steady_clock::now();
              while (!stop_) {
                  std::this_thread::sleep_for(milliseconds(2));
                  const auto now = steady_clock::now();
                  const auto step = duration_cast<milliseconds>(now - last);
                  if (step.count() == 0) continue;
                  sim.advanceClock(step);
                  last += step;
              }
          }) {}
    ~ClockFollower() {
        stop_ = true;
        thread_.join();
    }
    ClockFollower(const ClockFollower&) = delete;
    ClockFollower& operator=(const ClockFollower&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace ostrel::test
