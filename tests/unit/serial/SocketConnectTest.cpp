// Connecting the socket of a network serial line: immediate and refused
// connects, and a stop that arrives while connecting.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/Exceptions.h"
#include "serial/Rfc2217Line.h"
#include "serial/SocketConnect.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// A loopback TCP socket, bound and listening when asked; never accepts.
struct TcpEndpoint {
    explicit TcpEndpoint(bool listening) {
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        if (listening) ::listen(fd, 1);
    }
    ~TcpEndpoint() { ::close(fd); }
    std::string url() const { return "rfc2217://127.0.0.1:" + std::to_string(ntohs(address.sin_port)); }

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
};

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// A local stream socket connects at once; an error number left over from
// earlier calls must not turn that into a failure.
TEST(SocketConnect, TellsAnImmediateConnectFromARefusedOne) {
    test::TempDir dir("connect");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    const std::string path = dir.file("listener");
    path.copy(local.sun_path, sizeof local.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    TcpEndpoint closed(false);  // bound, not listening: refuses
    StopEvent stop;

    struct Case {
        const char* what;
        int family;
        const sockaddr* address;
        socklen_t size;
        int expected;
    };
    for (const Case& c : {Case{"immediate", AF_UNIX, reinterpret_cast<sockaddr*>(&local), sizeof local, 0},
                          Case{"refused", AF_INET, reinterpret_cast<sockaddr*>(&closed.address), sizeof closed.address,
                               ECONNREFUSED}}) {
        const int client = ::socket(c.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        errno = ETIMEDOUT;  // stale, from some earlier call
        EXPECT_EQ(ConnectSocket(client, c.address, c.size, stop, 5000), c.expected) << c.what;
        ::close(client);
    }
    ::close(listener);
}

// The stop is signalled first, so it ends the wait for the handshake; the
// line keeps no socket and no descriptor of the attempt.
TEST(SocketConnect, AStopDuringTheConnectLeavesTheLineClosed) {
    TcpEndpoint server(true);
    Rfc2217Line line(server.url());
    StopEvent stop;
    stop.signal();
    const std::size_t before = OpenDescriptors();
    EXPECT_THROW(line.open(stop), cvStopException);
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace ostrel
