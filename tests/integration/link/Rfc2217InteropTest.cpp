// The RFC 2217 client against python3-serial's server over a loop-back
// port: what is written comes back, CTS follows RTS and DSR follows DTR,
// and the server reports every setting it receives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/Exceptions.h"
#include "link/port/cvSerialPort.h"
#include "tests/integration/link/ChildProcess.h"

namespace ostrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Plain substring search, so the parts may stand in any order within a line.
bool Has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

class Rfc2217Interop : public ::testing::Test {
protected:
    // The server names its port in a line such as "port 4242"; dropping the first five characters
    // leaves the number for the URL. A failed assertion here keeps the test body from running.
    void SetUp() override {
        server_ = std::make_unique<test::ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", LOOP_SERVER});
        const std::string line =
            server_->waitForLine([](const std::string& l) { return l.rfind("port ", 0) == 0; });
        ASSERT_FALSE(line.empty()) << "the server did not start";
        url_ = "rfc2217://127.0.0.1:" + line.substr(5);
    }

    // Waits for a state line that has every part.
    bool serverReports(std::initializer_list<std::string> parts) {
        // All parts have to be in the same line; settings spread over several lines do not count.
        // An empty result means that no such line came.
        return !server_
                    ->waitForLine([&](const std::string& line) {
                        for (const auto& part : parts)
                            if (!Has(line, part)) return false;
                        return true;
                    })
                    .empty();
    }

    std::unique_ptr<test::ChildProcess> server_;
    std::string url_;
};

TEST_F(Rfc2217Interop, NegotiatesAndAppliesLineSettings) {
    cvSerialPort port(url_, 57600, 2, 1, 1);  // 7 data bits, even parity, two stop bits
    ASSERT_TRUE(port.open()) << port.lastError();
    EXPECT_TRUE(serverReports({"baud=57600", "bytesize=7", "parity=E", "stopbits=2"}));
    // These are codes, not counts: parity 2 is reported as odd and stop code 0 as one stop bit,
    // while data bits code 3 means 8, as code 2 meant 7 above. The port stays open throughout.
    port.setLine(921600, 2, 0);
    port.setDataBits(3);
    EXPECT_TRUE(serverReports({"baud=921600", "bytesize=8", "parity=O", "stopbits=1"}));
}

TEST_F(Rfc2217Interop, CarriesIacBytesBothWays) {
    cvSerialPort port(url_, 115200);
    ASSERT_TRUE(port.open()) << port.lastError();
    Bytes bytes(256);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    // 0xFF is Telnet's IAC and has to be doubled on the wire. The tail imitates an escaped IAC and
    // the start and end of a subnegotiation, so data taken for commands would change or shorten
    // the 262 bytes.
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFA, 0xFF, 0xF0});
    port.write(bytes.data(), static_cast<int>(bytes.size()));
    Bytes echoed(bytes.size());
    EXPECT_EQ(port.read(echoed.data(), static_cast<int>(echoed.size()), 5000),
              static_cast<int>(bytes.size()));
    EXPECT_EQ(echoed, bytes);
}

TEST_F(Rfc2217Interop, ControlLinesAndModemStateNotifications) {
    cvSerialPort port(url_, 115200);
    ASSERT_TRUE(port.open()) << port.lastError();
    // No line has been set yet, so both inputs must already be high once the port is open.
    EXPECT_TRUE(port.cts());
    EXPECT_TRUE(port.dsr());

    port.setRts(false);
    EXPECT_TRUE(serverReports({"rts=0"}));
    port.waitWhileCts(true, 5000);  // ends with the server's notification
    // The wait may also end by its time-out, so the state itself is checked afterwards.
    EXPECT_FALSE(port.cts());
    port.setRts(true);
    port.waitWhileCts(false, 5000);
    EXPECT_TRUE(port.cts());

    port.setDtr(false);
    EXPECT_TRUE(serverReports({"dtr=0"}));
    // DSR is polled, 500 times 10 ms or about 5 s at most, because the server's notification
    // arrives some time after the command.
    for (int tries = 0; tries < 500 && port.dsr(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(port.dsr());

    port.setBreak();
    EXPECT_TRUE(serverReports({"break=1"}));
    port.clearBreak();
    EXPECT_TRUE(serverReports({"break=0"}));
}

TEST_F(Rfc2217Interop, StopEndsAWaitForData) {
    cvSerialPort port(url_, 115200);
    ASSERT_TRUE(port.open()) << port.lastError();
    // The stop is requested before the read begins, so it has to stay pending and end a wait that
    // starts later.
    port.requestStop();
    std::uint8_t byte;
    EXPECT_THROW(port.read(&byte, 1, 25000), cvStopException);
}

// Needs no server and therefore not the fixture.
TEST(Rfc2217Client, NothingListeningIsAClearFailure) {
    // Port 1 on loopback is closed on any test machine.
    cvSerialPort port("rfc2217://127.0.0.1:1", 115200);
    EXPECT_FALSE(port.open());
    EXPECT_TRUE(Has(port.lastError(), "no server answers")) << port.lastError();
    // There is no port number here, so the address itself is refused, with a different message
    // from that of a failed connection.
    cvSerialPort malformed("rfc2217://nohostport", 115200);
    EXPECT_FALSE(malformed.open());
    EXPECT_TRUE(Has(malformed.lastError(), "not a valid")) << malformed.lastError();
}

}  // namespace
}  // namespace ostrel
