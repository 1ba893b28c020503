/*
 * Pairs an atomic flag with an eventfd, so that a stop reaches code between waits as well as code
 * asleep in poll. WaitForFd() polls the caller's descriptor together with the stop descriptor and
 * checks the flag before each poll. The request stays set for later waits until reset() clears it.
 */
#include "serial/StopEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/Exceptions.h"

namespace ostrel {

StopEvent::StopEvent() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw cvPortUnexpectedException();
}

StopEvent::~StopEvent() { ::close(fd_); }

void StopEvent::signal() {
    signalled_.store(true);
    const std::uint64_t one = 1;
    // Only reset() reads the counter, so until then the fd stays readable.
    [[maybe_unused]] auto written = ::write(fd_, &one, sizeof one);
}

void StopEvent::reset() {
    std::uint64_t count = 0;
    // Reading zeroes the counter; the fd is non-blocking, so a reset without a prior signal
    // returns at once.
    [[maybe_unused]] auto got = ::read(fd_, &count, sizeof count);
    signalled_.store(false);
}

WaitResult WaitForFd(int fd, short events, const StopEvent& stop, int timeoutMs) {
    pollfd fds[2] = {{fd, events, 0}, {stop.fd(), POLLIN, 0}};
    for (;;) {
        if (stop.signalled()) throw cvStopException();
        const int n = ::poll(fds, 2, timeoutMs < 0 ? -1 : timeoutMs);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw cvPortUnexpectedException();
        }
        // Checked before fd, so a stop wins over data that is ready at the same moment.
        if (fds[1].revents != 0) throw cvStopException();
        if (n == 0) return WaitResult::TimedOut;
        if (fds[0].revents & POLLNVAL) throw cvPortUnexpectedException();
        // Errors and hang-ups are reported by the read or write that follows.
        if (fds[0].revents & (events | POLLHUP | POLLERR)) return WaitResult::Ready;
    }
}

}  // namespace ostrel
