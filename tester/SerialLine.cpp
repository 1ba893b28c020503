/*
 * Chooses the kind of line from the device string and supplies the timed write loop for
 * non-blocking descriptors, which tries to write first and sleeps in poll() only when nothing was
 * taken.
 */
#include "tester/SerialLine.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tester/Rfc2217Line.h"
#include "tester/TtyLine.h"

namespace ostrel::tamsic {

std::unique_ptr<SerialLine> OpenSerialLine(const std::string& device, int& error) {
    static const std::string scheme = "rfc2217://";
    if (device.compare(0, scheme.size(), scheme) == 0) {
        return Rfc2217Line::Connect(device.substr(scheme.size()), error);
    }
    return TtyLine::Open(device, error);
}

int WriteWithTimeout(int fd, const char* data, std::size_t size, int stopFd, bool socket) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once from the full size, so partial writes do not extend it: 10 bytes
    // get 5500 ms in all.
    const auto deadline = Clock::now() + std::chrono::milliseconds(5000 + 50 * size);
    while (size > 0) {
        const ssize_t written = socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
        if (written > 0) {
            data += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) return errno;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return ETIMEDOUT;
        // Without a stopFd only the first entry is polled, and the second keeps its zero revents,
        // so the ECANCELED test below cannot fire.
        pollfd fds[2] = {{fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        if (::poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            return errno;
        }
        if (fds[1].revents & POLLIN) return ECANCELED;
    }
    return 0;
}

}  // namespace ostrel::tamsic
