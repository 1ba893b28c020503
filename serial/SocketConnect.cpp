/*
 * Starts the connect and, when it is still in progress, waits for the socket to turn writable
 * before asking for the outcome.
 */
#include "serial/SocketConnect.h"

#include <poll.h>

#include <cerrno>

namespace ostrel {

int ConnectSocket(int socket, const sockaddr* address, socklen_t size, const StopEvent& stop, int timeoutMs) {
    if (::connect(socket, address, size) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    if (WaitForFd(socket, POLLOUT, stop, timeoutMs) == WaitResult::TimedOut) return ETIMEDOUT;
    // A failed handshake also makes the socket writable; SO_ERROR tells it from success.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

}  // namespace ostrel
