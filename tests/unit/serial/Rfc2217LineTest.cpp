// The RFC 2217 line on its own against a scripted server: how it ends a
// connection, how it copes with a server that is still letting the previous
// client go, and the error codes of a failed open.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>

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
