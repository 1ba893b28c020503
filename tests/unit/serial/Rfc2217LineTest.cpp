// The RFC 2217 line on its own against a scripted server: how it ends a
// connection, how it copes with a server that is still letting the previous
// client go, and the error codes of a failed open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "serial/Rfc2217Line.h"
#include "tests/support/ScriptedRfc2217Server.h"

namespace ostrel {
namespace {

using Bytes = test::ScriptedRfc2217Server::Bytes;

constexpr std::uint8_t IAC = 0xFF, SB = 0xFA, SE = 0xF0, DO = 0xFD;

// Accepts COM port control and reports CTS and DSR on.
const Bytes kGreeting = {IAC, DO, 44, IAC, SB, 44, 107, 0x30, IAC, SE};

bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// Data the client has not read when it closes must not reset the
// connection: a server would then drop the last commands unread.
TEST(Rfc2217Line, CloseEndsInOrderWithUnreadData) {
    test::ScriptedRfc2217Server server(kGreeting, Bytes(4096, 'x'));
    StopEvent stop;
    Rfc2217Line line(server.url());
    ASSERT_TRUE(line.open(stop)) << line.lastError();
    line.setRts(true);
    pollfd arrived{line.descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, 10000), 1);
    line.setDtr(false);
    line.close();
    EXPECT_EQ(line.descriptor(), -1);
    EXPECT_TRUE(Contains(server.received(), {IAC, SB, 44, 5, 9, IAC, SE}));  // DTR off
    EXPECT_TRUE(server.endedCleanly());
}

TEST(Rfc2217Line, ServerThatHangsUpIsTriedAgain) {
    test::ScriptedRfc2217Server server(kGreeting, {}, 2);
    StopEvent stop;
    Rfc2217Line line(server.url());
    EXPECT_TRUE(line.open(stop)) << line.lastError();
}

TEST(Rfc2217Line, ServerThatAlwaysHangsUpIsRefused) {
    test::ScriptedRfc2217Server server(kGreeting, {}, 1000);
    StopEvent stop;
    Rfc2217Line line(server.url());
    EXPECT_FALSE(line.open(stop));
    EXPECT_EQ(line.lastErrorCode(), ECONNRESET);
    EXPECT_NE(line.lastError().find("closed the connection while negotiating"), std::string::npos)
        << line.lastError();
}

// A server that asks for every option and then stops reading fills the
// socket with the client's refusals: the open must end with the negotiation
// rather than wait for room for ever.
TEST(Rfc2217Line, ServerThatStopsReadingEndsTheNegotiation) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    const int smallest = 1;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest);
    Bytes requests;
    for (int option = 1; option < 256; ++option)
        for (std::uint8_t verb : {DO, std::uint8_t{0xFB}})  // DO, WILL
            requests.insert(requests.end(), {IAC, verb, static_cast<std::uint8_t>(option)});
    ASSERT_EQ(::send(ends[1], requests.data(), requests.size(), 0),
              static_cast<ssize_t>(requests.size()));
    StopEvent stop;
    Rfc2217Line line("rfc2217://stalled:1");
    line.setNegotiationLimit(300);
    EXPECT_FALSE(line.openOver(ends[0], stop));
    EXPECT_EQ(line.lastErrorCode(), ETIMEDOUT) << line.lastError();
    EXPECT_NE(line.lastError().find("stopped reading while negotiating"), std::string::npos)
        << line.lastError();
    EXPECT_EQ(line.descriptor(), -1);
    ::close(ends[1]);
}

// A terminal server on loopback that accepts one client, sends it a script
// and then never reads, with a receive buffer as small as the system allows.
class DeafServer {
public:
    explicit DeafServer(Bytes script) : script_(std::move(script)) {
        listener_ = test::ListenOnLoopback(port_, 1);
        ::pipe2(release_, O_CLOEXEC);
        thread_ = std::thread([this] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            ::send(client, script_.data(), script_.size(), MSG_NOSIGNAL);
            char byte;
            ::read(release_[0], &byte, 1);  // until the test is done with the client
            ::close(client);
        });
    }
    ~DeafServer() {
        ::write(release_[1], "x", 1);
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        for (int fd : {listener_, release_[0], release_[1]}) ::close(fd);
    }
    std::string url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }

private:
    Bytes script_;
    int listener_ = -1;
    int release_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// The open of a server that accepts and then neither answers nor reads ends
// at the negotiation's deadline (made short here; 6 s by default), with the
// reason. Its writes share that deadline: see the test above, where they find
// no room.
TEST(Rfc2217Line, AServerThatNeverReadsEndsTheOpenAtTheNegotiationsDeadline) {
    DeafServer server({});
    StopEvent stop;
    Rfc2217Line line(server.url());
    line.setNegotiationLimit(300);
    EXPECT_FALSE(line.open(stop));
    EXPECT_EQ(line.lastErrorCode(), EPROTONOSUPPORT) << line.lastError();
    EXPECT_EQ(line.lastError(), server.url() + " does not offer COM port control");
    EXPECT_EQ(line.descriptor(), -1);
}

TEST(Rfc2217Line, FailedOpenGivesTheSystemErrorCode) {
    struct Case {
        const char* url;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"rfc2217://127.0.0.1:1", ECONNREFUSED, "no server answers"},  // nothing listens on port 1
        {"rfc2217://nohostport", EINVAL, "not a valid"},
    };
    for (const auto& [url, code, text] : cases) {
        StopEvent stop;
        Rfc2217Line line(url);
        EXPECT_FALSE(line.open(stop)) << url;
        EXPECT_EQ(line.lastErrorCode(), code) << url << ": " << line.lastError();
        EXPECT_NE(line.lastError().find(text), std::string::npos) << line.lastError();
    }
}

}  // namespace
}  // namespace ostrel
