// The port's own rules over a fake line (value ranges, reads, CTS waits,
// stop) and the port map.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/port/cvSerialPort.h"
#include "settings/PortMap.h"
#include "tests/support/TempDir.h"
#include "tests/unit/link/FakeLink.h"

namespace ostrel {
namespace {

using test::FakeLine;
using test::FakeTarget;

// Tests the port over a fake line and the port map over ini files in temporary directories.
// FakePort opens a port on a FakeLine that works on the FakeTarget the test also holds, so a test
// acts through port and sets or checks the line's state through target. Requests the port refuses
// itself must leave target unchanged. The port map tests open no port: they write a Ports.ini and
// compare the device names that come back.
struct FakePort {
    // Must stay declared before port: members are initialised in declaration order, and port's
    // initialiser passes target on.
    std::shared_ptr<FakeTarget> target = std::make_shared<FakeTarget>();
    cvSerialPort port{std::make_unique<FakeLine>(target), "COM3", 115200};
    FakePort() { EXPECT_TRUE(port.open()); }
};

TEST(SerialPort, ValuesOutOfRangeAreRefused) {
    struct Case {
        int baud, dataBits, parity, stopBits, interval, hardware, software, write;
    } cases[] = {
        {0, 3, 0, 0, 0, 0, 0, 0},    {9600, 4, 0, 0, 0, 0, 0, 0}, {9600, -1, 0, 0, 0, 0, 0, 0},
        {9600, 3, 3, 0, 0, 0, 0, 0}, {9600, 3, 0, 2, 0, 0, 0, 0}, {9600, 3, 0, 0, -2, 0, 0, 0},
        {9600, 3, 0, 0, 0, 2, 0, 0}, {9600, 3, 0, 0, 0, 0, 2, 0}, {9600, 3, 0, 0, 0, 0, 0, -2},
    };
    for (const auto& c : cases)
        EXPECT_THROW(
            cvSerialPort("COM1", c.baud, c.dataBits, c.parity, c.stopBits, c.interval, c.hardware, c.software, c.write),
            cvPortUnavailableException);
    EXPECT_NO_THROW(cvSerialPort("COM1", 9600, 0, 2, 1, -1, 1, 1, -1));
}

TEST(SerialPort, SettersRefuseBadValuesAndChangeNothing) {
    FakePort f;
    // A single setter reports a bad value by returning false, where the constructor throws for the
    // same value.
    EXPECT_FALSE(f.port.setDataBits(4));
    EXPECT_FALSE(f.port.setParity(3));
    EXPECT_FALSE(f.port.setStopBits(2));
    EXPECT_FALSE(f.port.setBaudRate(-5));
    EXPECT_FALSE(f.port.setReadIntervalTimeout(-2));
    EXPECT_EQ(f.target->settings.dataBits, 8);
    EXPECT_EQ(f.target->settings.baudRate, 115200);
    // The arguments are indexes, not bit counts: 3 from the constructor gave 8 data bits, and 2
    // gives 7.
    EXPECT_TRUE(f.port.setDataBits(2));
    EXPECT_EQ(f.target->settings.dataBits, 7);
    EXPECT_TRUE(f.port.setParity(2));
    EXPECT_EQ(f.target->settings.parity, Parity::Odd);
    // setLine throws where the single setters return false. Speed and parity are valid here; stop
    // bits 2 is the bad value, and the line keeps its one stop bit.
    EXPECT_THROW(f.port.setLine(9600, 1, 2), cvArgumentException);
    EXPECT_EQ(f.target->settings.stopBits, 1);
    // Parity index 1 is even, and stop bits index 1 means two stop bits.
    f.port.setLine(9600, 1, 1);
    EXPECT_EQ(f.target->settings.baudRate, 9600);
    EXPECT_EQ(f.target->settings.parity, Parity::Even);
    EXPECT_EQ(f.target->settings.stopBits, 2);
}

TEST(SerialPort, ReadEdges) {
    FakePort f;
    std::uint8_t byte = 0;
    EXPECT_EQ(f.port.read(&byte, 0, 1000), 0);
    EXPECT_THROW(f.port.read(nullptr, 1, 1000), cvArgumentException);
    EXPECT_THROW(f.port.read(&byte, 1, 1000), cvPortTimeoutException);
    // Three reads were made but only the last reached the line: the zero length and the null
    // buffer are dealt with before it is asked.
    EXPECT_TRUE(f.target->readTimeouts.size() == 1);
    // The read interval time-out hands over what came.
    f.target->send({1, 2});
    std::uint8_t buffer[4];
    // Two of the four bytes are there. Without an interval the shortfall would be a time-out; with
    // one, the read returns 2.
    EXPECT_TRUE(f.port.setReadIntervalTimeout(30));
    EXPECT_EQ(f.port.read(buffer, 4, 1000), 2);
    // -1: what is there, at once.
    EXPECT_TRUE(f.port.setReadIntervalTimeout(-1));
    // The read before took both bytes, so nothing is left, and the result is 0 instead of a
    // time-out.
    EXPECT_EQ(f.port.read(buffer, 4, 1000), 0);
    f.port.close();
    EXPECT_THROW(f.port.read(buffer, 1, 10), cvPortUnavailableException);
}

TEST(SerialPort, CtsWaitBelowOneSliceTimesOutWithoutWaiting) {
    FakePort f;
    // The wait runs in slices of 100, so a limit of 99 has no room for one and ends as a time-out.
    EXPECT_THROW(f.port.waitWhileCts(true, 99), cvPortTimeoutException);
    EXPECT_TRUE(f.target->cts);  // the line was never asked to wait
    f.port.waitWhileCts(true, 100);
    EXPECT_FALSE(f.target->cts);
    // CTS is already off after the wait above, so even a limit of 0 succeeds: the level is
    // compared before the limit counts.
    f.port.waitWhileCts(true, 0);  // CTS already differs
}

TEST(SerialPort, HandshakeWithoutModemLinesFailsWithTheTimeOut) {
    FakePort f;
    f.target->modemLines = false;
    EXPECT_THROW(f.port.ctsHandshake(25000), cvPortTimeoutException);
    // The exception type is the same as for a real time-out; only the error text tells that the
    // line has no CTS to wait for.
    EXPECT_NE(f.port.lastError().find("no modem lines"), std::string::npos);
    EXPECT_FALSE(f.port.cts());
}

TEST(SerialPort, StopEndsReadsAndWaitsOfOpenAndReopenedPorts) {
    FakePort f;
    f.port.requestStop();
    std::uint8_t byte;
    EXPECT_THROW(f.port.read(&byte, 1, 25000), cvStopException);
    EXPECT_THROW(f.port.waitWhileCts(true, 25000), cvStopException);
    // The stop belongs to the port, not to one opening of the line: close and open do not clear
    // it.
    f.port.close();
    ASSERT_TRUE(f.port.open());
    EXPECT_THROW(f.port.read(&byte, 1, 25000), cvStopException);
}

TEST(SerialPort, FailedOpenSaysWhy) {
    auto target = std::make_shared<FakeTarget>();
    target->openRefused = true;
    cvSerialPort port(std::make_unique<FakeLine>(target), "COM9", 115200);
    EXPECT_FALSE(port.open());
    EXPECT_FALSE(port.isOpen());
    // The text comes from the line, so it names the device and not the port name COM9.
    EXPECT_EQ(port.lastError(), "/dev/fake does not exist");
}

TEST(PortMap, ResolvesNamesThroughPortsIni) {
    test::TempDir dir("portmap");
    dir.write("Ports.ini",
              "[Ports]\nCOM1=/dev/ttyUSB0\nCOM12=rfc2217://127.0.0.1:4001\n"
              "[Other]\nCOM2=/dev/null\n");
    const PortMap map(dir.path().string());
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyUSB0"}, {"com12", "rfc2217://127.0.0.1:4001"}, {"COM2", "/dev/ttyS1"},
        {"COM10", "/dev/ttyS9"},  {"/dev/pts/3", "/dev/pts/3"},          {"rfc2217://host:7", "rfc2217://host:7"},
    };
    for (const auto& [name, device] : cases) EXPECT_EQ(map.resolve(name), device) << name;
    EXPECT_EQ(PortMap("/nonexistent").resolve("COM4"), "/dev/ttyS3");
}

// The map is read at every port open: a line it cannot parse is told once,
// with the file and the line, and the lines that read still map their ports.
TEST(PortMap, AFileThatDoesNotParseIsToldOnce) {
    test::TempDir dir("portmap");
    dir.write("Ports.ini", "[Ports]\nCOM1=/dev/ttyUSB0\nCOM2 /dev/ttyUSB1\n");
    std::vector<std::string> lines;
    const DiagnosticSink previous = SetDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
    for (int open = 0; open < 3; ++open) EXPECT_EQ(PortMap(dir.path().string()).resolve("COM1"), "/dev/ttyUSB0");
    SetDiagnosticSink(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"Warning: \"" + dir.file("Ports.ini") +
                                              "\" line 3 is neither a [section] nor a name=value pair: the ports it "
                                              "maps may be missing"});
}

TEST(PortMap, OffersMappedAndDefaultPortsThatExist) {
    test::TempDir dir("portmap");
    dir.write("Ports.ini",
              "[Ports]\nCOM40=/dev/null\nCOM41=/dev/nothing-here\n"
              "COM42=rfc2217://127.0.0.1:1\n");
    const auto ports = PortMap(dir.path().string()).availablePorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM40"), ports.end());
    EXPECT_EQ(std::find(ports.begin(), ports.end(), "COM41"), ports.end());
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM42"), ports.end());
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.substr(3)) < std::stoi(b.substr(3));
    }));
}

TEST(PortMap, ModuleDirectoryFollowsOstrelHome) {
    test::TempDir dir("home");
    dir.write("Ports.ini", "[Ports]\nCOM5=/dev/ttyACM0\n");
    ::setenv("OSTREL_HOME", dir.path().c_str(), 1);
    EXPECT_EQ(PortMap::forModule().resolve("COM5"), "/dev/ttyACM0");
    ::unsetenv("OSTREL_HOME");
}

}  // namespace
}  // namespace ostrel
