/*
 * Shared helpers for lines: one records an error code and throws, the others turn the write
 * time-out into a fixed deadline and wait against it.
 */
#include "serial/SerialLine.h"

#include <poll.h>

#include "core/Exceptions.h"

namespace ostrel {

void SerialLine::broken(int code) {
    lastErrorCode_ = code;
    throw cvPortUnexpectedException();
}

SerialLine::Deadline SerialLine::writeDeadline() const {
    if (writeTimeoutMs_ < 0) return std::nullopt;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
}

void SerialLine::waitForRoom(int fd, const StopEvent& stop, const Deadline& deadline) {
    int wait = -1;
    if (deadline) {
        // Rounded up, so that 0.4 ms left waits 1 ms instead of 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw cvPortTimeoutException();
        wait = static_cast<int>(left.count());
    }
    if (WaitForFd(fd, POLLOUT, stop, wait) == WaitResult::TimedOut) throw cvPortTimeoutException();
}

}  // namespace ostrel
