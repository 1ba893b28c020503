// The RFC 2217 client against python3-serial's server over a loop-back
// port: what is written comes back, CTS follows RTS and DSR follows DTR,
// the server reports every setting it receives, and the last command
// before close reaches it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Exceptions.h"
#include "serial/Rfc2217Line.h"
#include "tests/support/ChildProcess.h"

namespace ostrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

class Rfc2217Interop : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{"/usr/bin/python3", LOOP_SERVER});
        const std::string line = server_->waitForLine([](const std::string& l) { return l.rfind("port ", 0) == 0; });
        ASSERT_FALSE(line.empty()) << "the server did not start";
        line_ = std::make_unique<Rfc2217Line>("rfc2217://127.0.0.1:" + line.substr(5));
        ASSERT_TRUE(line_->open(stop_)) << line_->lastError();
    }

    // Waits for a state line that has every part.
    bool serverReports(std::initializer_list<std::string> parts) {
        // One line has to hold all the parts; an empty result means that none did.
        return !server_
                    ->waitForLine([&](const std::string& line) {
                        for (const auto& part : parts)
                            if (!Has(line, part)) return false;
                        return true;
                    })
                    .empty();
    }

    // Waits at most 5 s for the modem inputs to become `wanted`.
    bool modemBecomes(ModemStatus wanted) {
        for (int slice = 0; slice < 50 && line_->modemStatus() != wanted; ++slice) line_->waitModemChange(100);
        return line_->modemStatus() == wanted;
    }

    std::unique_ptr<test::ChildProcess> server_;
    // Declared before the line, which still reacts to this event after open, so that it is
    // destroyed after the line.
    StopEvent stop_;
    std::unique_ptr<Rfc2217Line> line_;
};

TEST_F(Rfc2217Interop, AppliesLineSettings) {
    LineSettings settings;
    settings.baudRate = 57600;
    settings.dataBits = 7;
    settings.parity = Parity::Even;
    settings.stopBits = 2;
    settings.hardwareFlow = true;
    ASSERT_TRUE(line_->apply(settings));
    EXPECT_TRUE(serverReports({"baud=57600", "bytesize=7", "parity=E", "stopbits=2", "rtscts=1"}));
    // Flow control is not named here and falls back to its default, which the server must report
    // as rtscts=0 after the 1 above.
    ASSERT_TRUE(line_->apply({921600, 8, Parity::Odd, 1}));
    EXPECT_TRUE(serverReports({"baud=921600", "bytesize=8", "parity=O", "stopbits=1", "rtscts=0"}));
}

TEST_F(Rfc2217Interop, CarriesIacBytesBothWays) {
    Bytes bytes(256);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    // Byte pairs that Telnet would read as an escaped IAC and as the start and end of a
    // subnegotiation; they have to come back as plain data, 262 bytes in all.
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFA, 0xFF, 0xF0});
    line_->write(bytes.data(), bytes.size());
    Bytes echoed(bytes.size());
    std::size_t got = 0;
    // A single read may return only part of the echo, so the pieces are collected. Zero means that
    // nothing came in time; the rest of the buffer then stays zero and the comparison fails.
    while (got < echoed.size()) {
        const std::size_t n = line_->readSome(echoed.data() + got, echoed.size() - got, 5000);
        if (n == 0) break;
        got += n;
    }
    EXPECT_EQ(echoed, bytes);
}

TEST_F(Rfc2217Interop, ControlLinesAndModemStateNotifications) {
    // Raises both outputs first, so that each later step changes exactly one input: lowering RTS
    // must leave DSR high.
    line_->setDtr(true);
    line_->setRts(true);
    EXPECT_TRUE(modemBecomes({true, true}));
    line_->setRts(false);
    EXPECT_TRUE(serverReports({"rts=0"}));
    EXPECT_TRUE(modemBecomes({false, true}));
    line_->setDtr(false);
    EXPECT_TRUE(serverReports({"dtr=0"}));
    EXPECT_TRUE(modemBecomes({false, false}));

    line_->setBreak(true);
    EXPECT_TRUE(serverReports({"break=1"}));
    line_->setBreak(false);
    EXPECT_TRUE(serverReports({"break=0"}));
}

// The server's notification of the DSR change is still unread at close.
TEST_F(Rfc2217Interop, DtrLoweredJustBeforeCloseReachesTheServer) {
    // No wait between the two calls: closing a TCP socket with unread input can reset the
    // connection, and the peer may then lose the bytes sent last.
    line_->setDtr(false);
    line_->close();
    EXPECT_TRUE(serverReports({"dtr=0"}));
    // Compared as a whole line, this shows that the server also noticed the end of the connection.
    EXPECT_FALSE(server_->waitForLine([](const std::string& l) { return l == "closed"; }).empty());
}

TEST_F(Rfc2217Interop, StopEndsAWaitForData) {
    // Signalled before the read starts, so the event has to stay set until the read looks at it.
    stop_.signal();
    std::uint8_t byte;
    EXPECT_THROW(line_->readSome(&byte, 1, 25000), cvStopException);
}

}  // namespace
}  // namespace ostrel
