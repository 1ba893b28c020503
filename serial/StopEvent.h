// The stop request of one port: an eventfd that stays signalled once set, so
// that every blocking wait of the port, present or later, ends at once.
#pragma once

#include <atomic>

namespace ostrel {

class StopEvent {
public:
    StopEvent();
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    // Safe from any thread.
    void signal();
    // Clears the request for the next session; only while nothing waits.
    void reset();
    bool signalled() const { return signalled_.load(); }
    int fd() const { return fd_; }

private:
    int fd_;
    std::atomic<bool> signalled_{false};
};

enum class WaitResult { Ready, TimedOut };

// Waits until fd is ready for the given poll events or the time-out (ms,
// negative: no limit) passes. A stop ends the wait with cvStopException; a
// poll failure raises cvPortUnexpectedException. An error or hang-up of fd
// counts as ready: the read or write that follows reports it.
WaitResult WaitForFd(int fd, short events, const StopEvent& stop, int timeoutMs);

}  // namespace ostrel
