// Plays a terminal server that sends arbitrary bytes: the client's
// negotiation, its reading of Telnet commands, COM port answers and modem
// notifications, and the data it hands on. Every outcome must be data, a
// refusal, or one of the port exceptions.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "serial/Rfc2217Line.h"
#include "serial/StopEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    static const bool quiet = (SetDiagnosticSink([](std::string_view) {}), true);
    (void)quiet;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return 0;
    // The server says everything at once and then closes its side, so no
    // wait of the client lasts longer than the bytes do.
    const ssize_t sent = ::send(ends[1], data, size, MSG_NOSIGNAL);
    ::shutdown(ends[1], SHUT_WR);
    StopEvent stop;
    Rfc2217Line line("rfc2217://fuzz:1");
    const bool handedOver = sent == static_cast<ssize_t>(size);
    try {
        if (handedOver && line.openOver(ends[0], stop)) {
            std::uint8_t buffer[64];
            line.modemStatus();
            line.inputLength();
            while (line.readSome(buffer, sizeof buffer, 0) > 0) {
            }
        }
    } catch (const cvBaseException&) {
    }
    line.close();
    if (!handedOver) ::close(ends[0]);
    ::close(ends[1]);
    return 0;
}
