// The RFC 2217 client against a scripted server: the Telnet side (options
// it refuses once and never answers twice, escaped bytes in data and in
// subnegotiations, the modem state it is told), how it ends a connection,
// how it copes with a server that is still letting the previous client go,
// and the error codes of a failed open. The Telnet cases open the line as
// the engine does, through cvSerialPort.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "link/port/cvSerialPort.h"
#include "serial/Rfc2217Line.h"
#include "tests/support/ScriptedRfc2217Server.h"

namespace ostrel {
namespace {

using Bytes = test::ScriptedRfc2217Server::Bytes;
using ScriptedServer = test::ScriptedRfc2217Server;

constexpr std::uint8_t IAC = 0xFF, SB = 0xFA, SE = 0xF0, WILL = 0xFB, WONT = 0xFC, DO = 0xFD, DONT = 0xFE;

// Accepts COM port control and reports CTS and DSR on.
const Bytes kGreeting = {IAC, DO, 44, IAC, SB, 44, 107, 0x30, IAC, SE};

std::size_t Count(const Bytes& haystack, const Bytes& needle) {
    std::size_t count = 0;
    for (auto at = haystack.begin();
         (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++at)
        ++count;
    return count;
}

bool Contains(const Bytes& haystack, const Bytes& needle) { return Count(haystack, needle) > 0; }

TEST(Rfc2217Line, NegotiatesWithoutLoopsAndUnescapes) {
    ScriptedServer server(
        {
            IAC, DO,   44, IAC, WILL, 44,       // COM port control both ways
            IAC, WILL, 1,  IAC, WILL, 1,        // echo, offered twice
            IAC, DO,   24, IAC, DO,   24,       // terminal type, asked twice
            IAC, WILL, 0,                       // binary, which the client asked for
            IAC, SB,   44, 107, 0x30, IAC, SE,  // CTS and DSR on
        },
        {
            'A', IAC, IAC, 'B',                                           // data with an escaped 0xFF
            IAC, SB,  44,  101, 0x00, 0x00, IAC, IAC, IAC, IAC, IAC, SE,  // baud answer with 0xFF bytes
            IAC, SB,  44,  107, 0x00, IAC,  SE,                           // CTS and DSR off
            'C',
        });
    cvSerialPort port(server.url(), 115200);
    ASSERT_TRUE(port.open()) << port.lastError();
    std::uint8_t data[4] = {};
    EXPECT_EQ(port.read(data, 4, 5000), 4);
    EXPECT_EQ(Bytes(data, data + 4), (Bytes{'A', 0xFF, 'B', 'C'}));
    EXPECT_FALSE(port.cts());
    EXPECT_FALSE(port.dsr());
    const std::uint8_t out[] = {0xFF, 0x01};
    port.write(out, 2);
    port.close();

    const Bytes& sent = server.received();
    EXPECT_EQ(Count(sent, {IAC, WILL, 44}), 1u);
    EXPECT_EQ(Count(sent, {IAC, DO, 44}), 1u);    // answers the server's offer once
    EXPECT_EQ(Count(sent, {IAC, DONT, 1}), 1u);   // refuses echo once
    EXPECT_EQ(Count(sent, {IAC, WONT, 24}), 1u);  // refuses terminal type once
    EXPECT_EQ(Count(sent, {IAC, DO, 0}), 1u);     // its own request, not an answer
    EXPECT_EQ(Count(sent, {IAC, SB, 44, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE}), 1u);
    EXPECT_EQ(Count(sent, {IAC, IAC, 0x01}), 1u);  // the data byte 0xFF, doubled
}

TEST(Rfc2217Line, ServerWithoutComPortControlIsRefused) {
    ScriptedServer server({IAC, DONT, 44, IAC, WONT, 44});
    cvSerialPort port(server.url(), 115200);
    EXPECT_FALSE(port.open());
    EXPECT_NE(port.lastError().find("does not offer COM port control"), std::string::npos) << port.lastError();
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
    EXPECT_NE(line.lastError().find("closed the connection while negotiating"), std::string::npos) << line.lastError();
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
        for (std::uint8_t verb : {DO, WILL})
            requests.insert(requests.end(), {IAC, verb, static_cast<std::uint8_t>(option)});
    ASSERT_EQ(::send(ends[1], requests.data(), requests.size(), 0), static_cast<ssize_t>(requests.size()));
    StopEvent stop;
    Rfc2217Line line("rfc2217://stalled:1");
    line.setNegotiationLimit(300);
    EXPECT_FALSE(line.openOver(ends[0], stop));
    EXPECT_EQ(line.lastErrorCode(), ETIMEDOUT) << line.lastError();
    EXPECT_NE(line.lastError().find("stopped reading while negotiating"), std::string::npos) << line.lastError();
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
