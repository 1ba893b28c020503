// Plays a terminal server that sends arbitrary bytes: the client's
// negotiation, its reading of Telnet commands, COM port answers and modem
// notifications, and the data it hands on. Every outcome must be data, a
// refusal, or one of the port exceptions.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "serial/Rfc2217Line.h"
#include "serial/StopEvent.h"

// The server has said everything before the client starts and closed its
// sending side, so no wait of the client lasts longer than the bytes do.
// It then reads and drops what the client answers until the client
// closes, so the client's writes never wait for room.
void Drain(int end) {
    pollfd readable{end, POLLIN, 0};
    std::uint8_t scratch[4096];
    while (::poll(&readable, 1, -1) > 0) {
        const ssize_t n = ::recv(end, scratch, sizeof scratch, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    static const bool quiet = (SetDiagnosticSink([](std::string_view) {}), true);
    (void)quiet;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    const ssize_t sent = ::send(ends[1], data, size, MSG_NOSIGNAL);
    ::shutdown(ends[1], SHUT_WR);
    if (sent != static_cast<ssize_t>(size)) {
        ::close(ends[0]);
        ::close(ends[1]);
        return 0;
    }
    std::thread server(Drain, ends[1]);
    StopEvent stop;
    Rfc2217Line line("rfc2217://fuzz:1");
    try {
        if (line.openOver(ends[0], stop)) {
            std::uint8_t buffer[64];
            line.modemStatus();
            line.inputLength();
            while (line.readSome(buffer, sizeof buffer, 0) > 0) {
            }
        }
    } catch (const cvBaseException&) {
    }
    line.close();
    server.join();
    ::close(ends[1]);
    return 0;
}
