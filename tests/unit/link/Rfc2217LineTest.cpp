// The Telnet side of the RFC 2217 client against a scripted server in the
// test: options it refuses once and never answers twice, escaped bytes in
// data and in subnegotiations, and the modem state it is told.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/port/cvSerialPort.h"
#include "tests/support/ScriptedRfc2217Server.h"
#include "tests/unit/link/LinkTestSupport.h"

namespace ostrel {
namespace {

using test::Bytes;

constexpr std::uint8_t IAC = 0xFF, SB = 0xFA, SE = 0xF0, WILL = 0xFB, WONT = 0xFC, DO = 0xFD,
                       DONT = 0xFE;

using ScriptedServer = test::ScriptedRfc2217Server;

std::size_t Count(const Bytes& haystack, const Bytes& needle) {
    std::size_t count = 0;
    for (auto at = haystack.begin();
         (at = std::search(at, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++at)
        ++count;
    return count;
}

TEST(Rfc2217Line, NegotiatesWithoutLoopsAndUnescapes) {
    ScriptedServer server({
        IAC, DO, 44, IAC, WILL, 44,          // COM port control both ways
        IAC, WILL, 1, IAC, WILL, 1,          // echo, offered twice
        IAC, DO, 24, IAC, DO, 24,            // terminal type, asked twice
        IAC, WILL, 0,                        // binary, which the client asked for
        IAC, SB, 44, 107, 0x30, IAC, SE,     // CTS and DSR on
    }, {
        'A', IAC, IAC, 'B',                  // data with an escaped 0xFF
        IAC, SB, 44, 101, 0x00, 0x00, IAC, IAC, IAC, IAC, IAC, SE,  // baud answer with 0xFF bytes
        IAC, SB, 44, 107, 0x00, IAC, SE,     // CTS and DSR off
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
    EXPECT_EQ(Count(sent, {IAC, DO, 44}), 1u);      // answers the server's offer once
    EXPECT_EQ(Count(sent, {IAC, DONT, 1}), 1u);     // refuses echo once
    EXPECT_EQ(Count(sent, {IAC, WONT, 24}), 1u);    // refuses terminal type once
    EXPECT_EQ(Count(sent, {IAC, DO, 0}), 1u);       // its own request, not an answer
    EXPECT_EQ(Count(sent, {IAC, SB, 44, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE}), 1u);
    EXPECT_EQ(Count(sent, {IAC, IAC, 0x01}), 1u);   // the data byte 0xFF, doubled
}

TEST(Rfc2217Line, ServerWithoutComPortControlIsRefused) {
    ScriptedServer server({IAC, DONT, 44, IAC, WONT, 44});
    cvSerialPort port(server.url(), 115200);
    EXPECT_FALSE(port.open());
    EXPECT_NE(port.lastError().find("does not offer COM port control"), std::string::npos)
        << port.lastError();
}

}  // namespace
}  // namespace ostrel
