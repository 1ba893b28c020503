// Connects a non-blocking socket, waiting for the handshake when the system
// cannot finish it at once.
#pragma once

#include <sys/socket.h>

#include "serial/StopEvent.h"

namespace ostrel {

// 0 once connected, otherwise the system's error number (ETIMEDOUT after
// `timeoutMs`). A stop ends the wait with cvStopException.
int ConnectSocket(int socket, const sockaddr* address, socklen_t size, const StopEvent& stop, int timeoutMs);

}  // namespace ostrel
