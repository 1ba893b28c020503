// The tty backend on a pseudo-terminal pair: the port holds the slave side,
// the test plays the module on the master side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/frame/cvTargetLink.h"
#include "link/port/cvSerialPort.h"
#include "serial/StopEvent.h"
#include "serial/TtyLine.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A pseudo-terminal pair of which the test keeps the master and hands out the slave's path.
// Closing the master hangs up the slave, which a test can use to make the device vanish.
struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    Pty() {
        char name[128];
        // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        path = name;
        // Only the port holds the slave side open.
        ::close(slave);
        // Keep the master in raw mode so bytes pass unchanged.
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
    }
    ~Pty() { ::close(master); }

    // Lets a test look at the port's settings without opening the slave, which would interfere
    // with a port that holds it exclusively. It works before the port opens and after it closes as
    // well.
    termios slaveSettings() const {
        termios tio{};
        ::tcgetattr(master, &tio);  // a pty master reports its slave's settings
        return tio;
    }
    // Returns at most count bytes. It gives up after two seconds without data or when the read
    // fails, so a line that loses bytes yields a short result and a failed comparison, not a hang.
    Bytes readMaster(std::size_t count) const {
        Bytes got;
        while (got.size() < count) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            std::uint8_t chunk[512];
            // The second bound keeps bytes beyond count in the pty for a later read.
            const ssize_t n = ::read(master, chunk, std::min(sizeof chunk, count - got.size()));
            if (n <= 0) break;
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }
};

// The values 0x00 to 0xFF include those a terminal in its normal mode would act on or change: 0x03
// as interrupt, 0x0D as carriage return, 0x11 and 0x13 as XON and XOFF. Getting them through
// unchanged proves the line is raw.
Bytes AllByteValues() {
    Bytes bytes(256);
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

TEST(TtyLine, CarriesEveryByteValueBothWays) {
    Pty pty;
    cvSerialPort port(pty.path, 115200);
    ASSERT_TRUE(port.open()) << port.lastError();
    const Bytes bytes = AllByteValues();
    // Nobody reads the master yet, so this works in one thread only because 256 bytes fit in the
    // pty's buffer.
    port.write(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(pty.readMaster(bytes.size()), bytes);

    ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), 256);
    Bytes got(256);
    EXPECT_EQ(port.read(got.data(), 256, 2000), 256);
    EXPECT_EQ(got, bytes);
    // Nothing is left over, such as an echo of what was written.
    EXPECT_EQ(port.inputLength(), 0);
}

TEST(TtyLine, AppliesLineSettingsAndRestoresThemAtClose) {
    Pty pty;
    // Taken before the port opens, as the reference for the comparison after the inner block,
    // whose end destroys the port and so closes it.
    const termios before = pty.slaveSettings();
    {
        // A pty always keeps 8 data bits without parity; speed and stop
        // bits show.
        cvSerialPort port(pty.path, 9600, 3, 0, 1);
        ASSERT_TRUE(port.open()) << port.lastError();
        termios tio = pty.slaveSettings();
        EXPECT_EQ(cfgetospeed(&tio), B9600);
        // CSTOPB set means two stop bits; clear, as after setLine below, means one.
        EXPECT_TRUE(tio.c_cflag & CSTOPB);
        EXPECT_FALSE(tio.c_lflag & ICANON);
        EXPECT_FALSE(tio.c_lflag & ECHO);

        port.setLine(921600, 2, 0);
        tio = pty.slaveSettings();
        EXPECT_EQ(cfgetospeed(&tio), B921600);
        EXPECT_FALSE(tio.c_cflag & CSTOPB);

        // A refused rate must leave the port reporting the last one that was accepted.
        EXPECT_THROW(port.setBaudRate(12345), cvPortUnavailableException);
        EXPECT_EQ(port.baudRate(), 921600);
    }
    const termios after = pty.slaveSettings();
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST(TtyLine, SoftwareFlowOffKeepsWhatTheDriverHad) {
    Pty pty;
    termios tio = pty.slaveSettings();
    // Set through the master before the port opens, so the port finds it as the driver's own
    // setting.
    tio.c_iflag |= IXON;
    ::tcsetattr(pty.master, TCSANOW, &tio);
    // Opening with software flow off does not clear IXON; it only refrains from adding anything.
    // Switching flow on afterwards does change the settings, as IXOFF shows.
    cvSerialPort port(pty.path, 115200, 3, 0, 0, 0, 0, 0);
    ASSERT_TRUE(port.open());
    EXPECT_TRUE(pty.slaveSettings().c_iflag & IXON);
    EXPECT_TRUE(port.setSoftwareFlow(1));
    EXPECT_TRUE(pty.slaveSettings().c_iflag & IXOFF);
}

// The tester asks for XON/XOFF off outright, whatever the driver had.
TEST(TtyLine, SoftwareFlowCanBeSwitchedOffOutright) {
    Pty pty;
    termios tio = pty.slaveSettings();
    tio.c_iflag |= IXON | IXOFF;
    ::tcsetattr(pty.master, TCSANOW, &tio);
    StopEvent stop;
    TtyLine line(pty.path);
    ASSERT_TRUE(line.open(stop)) << line.lastError();
    LineSettings settings;
    // With this false, off means off: apply must clear both flags set above. The case before this
    // one covers the setting that leaves the driver's flags alone.
    settings.keepDriverXonXoff = false;
    ASSERT_TRUE(line.apply(settings)) << line.lastError();
    EXPECT_FALSE(pty.slaveSettings().c_iflag & (IXON | IXOFF));
}

// The master never reads, so the pty's buffer fills and stays full.
TEST(TtyLine, WriteGivesUpAfterItsTimeOut) {
    Pty pty;
    StopEvent stop;
    TtyLine line(pty.path);
    ASSERT_TRUE(line.open(stop)) << line.lastError();
    ASSERT_TRUE(line.apply(LineSettings{}));
    line.setWriteTimeout(20);
    // 1 << 20 is 1,048,576 bytes, far more than a pty buffers, so the write has to block and run
    // into its limit.
    const Bytes lots(1 << 20, 'x');
    EXPECT_THROW(line.write(lots.data(), lots.size()), cvPortTimeoutException);
}

TEST(TtyLine, FailedOpenGivesTheSystemErrorCode) {
    Pty pty;
    StopEvent stop;
    // Must stay open through the loop: it is what makes the second case fail with EBUSY.
    TtyLine holder(pty.path);
    ASSERT_TRUE(holder.open(stop));
    const std::pair<std::string, int> cases[] = {{"/dev/ttyNoSuchPort", ENOENT}, {pty.path, EBUSY}};
    for (const auto& [path, code] : cases) {
        TtyLine line(path);
        EXPECT_FALSE(line.open(stop)) << path;
        EXPECT_EQ(line.lastErrorCode(), code) << line.lastError();
        // A failed open leaves no descriptor behind, also when the device exists but is held by
        // another.
        EXPECT_EQ(line.descriptor(), -1);
    }
}

TEST(TtyLine, TimeOutsAndReadIntervals) {
    Pty pty;
    cvSerialPort port(pty.path, 115200);
    ASSERT_TRUE(port.open());
    std::uint8_t buffer[8];
    EXPECT_THROW(port.read(buffer, 1, 50), cvPortTimeoutException);
    // A partial count is a time-out, unless the read interval ends the read.
    ASSERT_EQ(::write(pty.master, "abc", 3), 3);
    // Three of the eight bytes are there, but without a read interval the call waits for the rest
    // and throws.
    EXPECT_THROW(port.read(buffer, 8, 100), cvPortTimeoutException);
    ASSERT_EQ(::write(pty.master, "abc", 3), 3);
    port.setReadIntervalTimeout(20);
    // The pause after the third byte exceeds the interval of 20, so the read returns what it has,
    // long before 5000. The count of 3 also shows that the read that timed out left none of its
    // bytes behind, else 6 would arrive.
    EXPECT_EQ(port.read(buffer, 8, 5000), 3);
}

TEST(TtyLine, SecondOpenIsRefusedAsBusy) {
    Pty pty;
    cvSerialPort first(pty.path, 115200);
    ASSERT_TRUE(first.open());
    cvSerialPort second(pty.path, 115200);
    EXPECT_FALSE(second.open());
    EXPECT_NE(second.lastError().find("in use"), std::string::npos) << second.lastError();
    // Closing the first port gives up its hold, and the second object can be opened although its
    // earlier attempt failed.
    first.close();
    EXPECT_TRUE(second.open()) << second.lastError();
}

TEST(TtyLine, LineWithoutModemLinesFailsTheHandshakeAtOnce) {
    Pty pty;
    cvSerialPort port(pty.path, 115200);
    ASSERT_TRUE(port.open());
    // The exception has the same type as an ordinary time-out; the text in lastError is what tells
    // that the line has no modem lines to wait for.
    EXPECT_THROW(port.ctsHandshake(25000), cvPortTimeoutException);
    EXPECT_NE(port.lastError().find("no modem lines"), std::string::npos);
}

TEST(TtyLine, StopEndsALongReadAtOnce) {
    Pty pty;
    std::atomic<std::int32_t> sent{0};
    cvTargetLink link(pty.path, 115200, sent);
    // The delay gives the main thread time to enter readByte, so that the stop arrives during the
    // wait.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        link.stop();
    });
    try {
        link.readByte(25000);
        ADD_FAILURE() << "the read returned";
    } catch (const cvBaseException& e) {
        // Code 1 marks a stop, as opposed to the code 20 that the tests below expect for a port
        // that is gone or unavailable.
        EXPECT_EQ(e.code(), 1);
    }
    // Has to be reached on both ways out of the try block, since destroying a thread that was not
    // joined ends the program.
    stopper.join();
}

// The far side of the line going away (an adapter pulled out) ends a read
// that would have waited long, and every later call, with a message that
// names the port and its device.
TEST(TtyLine, AVanishedDeviceFailsEveryCallAndIsNamed) {
    Pty pty;
    const test::TempDir dir("tty-gone");
    const std::string link = dir.file("usb-Maker_X-if00-port0");
    // The port is opened through a link so that the message has two names to give: the link the
    // user chose and the device behind it.
    std::filesystem::create_symlink(pty.path, link);
    TtyLine line(link);
    line.setMessagePrefix("COM7: ");
    const StopEvent stop;
    ASSERT_TRUE(line.open(stop));
    ::close(pty.master);
    // The destructor of Pty closes master once more. Giving it a fresh descriptor keeps it from
    // closing a number that is no longer its own.
    pty.master = ::open("/dev/null", O_RDONLY);
    std::uint8_t byte = 0;
    const std::string expected = "COM7: " + link + " (a link to " + pty.path + ") is gone";
    try {
        // The long limit is there to be cut short: the hang-up, not the time-out, must end the
        // read.
        line.readSome(&byte, 1, 25000);
        ADD_FAILURE() << "the read returned";
    } catch (const cvPortGoneException& e) {
        EXPECT_EQ(e.code(), 20);
        // rfind with position 0 matches only at the start, so the text must begin with the prefix
        // and both names; what follows is left open.
        EXPECT_EQ(e.message().rfind(expected, 0), 0u) << e.message();
    }
    EXPECT_THROW(line.write(&byte, 1), cvPortGoneException);
    EXPECT_THROW(line.drain(), cvPortGoneException);
    EXPECT_THROW(line.apply({}), cvPortGoneException);
    EXPECT_EQ(line.lastError().rfind(expected, 0), 0u) << line.lastError();
}

TEST(TtyLine, MissingDeviceIsUnavailableAndNamed) {
    std::string diagnostics;
    // The exception is checked by its code only, and the reason is looked for in the diagnostics.
    // The sink writes to a local string and is therefore taken off again before the test ends.
    SetDiagnosticSink([&](std::string_view line) { diagnostics += line; });
    std::atomic<std::int32_t> sent{0};
    try {
        // The link opens its port in the constructor, so a missing device shows up here and no
        // object comes into being.
        cvTargetLink link("/dev/ttyNoSuchPort", 115200, sent);
        ADD_FAILURE();
    } catch (const cvPortUnavailableException& e) {
        EXPECT_EQ(e.code(), 20);
    }
    SetDiagnosticSink({});
    EXPECT_NE(diagnostics.find("/dev/ttyNoSuchPort does not exist"), std::string::npos) << diagnostics;
}

TEST(TtyLine, MissingPermissionNamesTheDevicesGroup) {
    const group* dialout = ::getgrnam("dialout");
    // Only root may change the file's owner and group and then take on another user's identity.
    if (::geteuid() != 0 || dialout == nullptr)
        GTEST_SKIP() << "needs root to give the device away and a dialout group";
    // Given mode 0755 below, since the child, no longer root, has to pass through this directory
    // to reach the device file.
    test::TempDir dir("perm");
    ::chmod(dir.path().c_str(), 0755);
    const std::string device = dir.write("ttyUSB9", "");
    ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
    // A user outside the group tries to open it.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user ID is dropped, the process may no longer change its
        // group. Exit code 2 tells a failed switch from a wrong message, which gives 1. The child
        // leaves with _exit so that it does not run the test program's own exit handlers.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        cvSerialPort port(device, 115200);
        const bool refused =
            !port.open() &&
            port.lastError().find("no permission to open " + device +
                                  " (owner root, group dialout, mode -rw-rw----)") != std::string::npos &&
            port.lastError().find("group 'dialout': add the user to that group") != std::string::npos;
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A device only its owner may use: joining its group would not help.
    ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
    // This child does belong to the dialout group, yet mode 0600 shuts the group out too. The
    // message must say so and must not advise joining the group.
    const pid_t outsider = ::fork();
    if (outsider == 0) {
        if (::setgid(dialout->gr_gid) != 0 || ::setuid(65534) != 0) ::_exit(2);
        cvSerialPort port(device, 115200);
        const bool refused = !port.open() &&
                             port.lastError().find("mode -rw-------); its group may not read and write it either") !=
                                 std::string::npos &&
                             port.lastError().find("add the user") == std::string::npos;
        ::_exit(refused ? 0 : 1);
    }
    ::waitpid(outsider, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Opens the line and returns the diagnostics given meanwhile, one per line. The sink refers to the
// local string, so it is removed before the function returns.
std::string OpenCapturingDiagnostics(TtyLine& line, const StopEvent& stop) {
    std::string diagnostics;
    SetDiagnosticSink([&](std::string_view text) { diagnostics += std::string(text) + "\n"; });
    // An EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(line.open(stop)) << line.lastError();
    SetDiagnosticSink({});
    return diagnostics;
}

// A pseudo-terminal has no latency timer to shorten: the refusal is a
// diagnostic naming the device, and the line works as before. Asked to
// leave the latency alone, the line does not ask at all.
TEST(TtyLine, LowLatencyRefusedByAPtyIsADiagnosticAndTheLineStillWorks) {
    for (const bool ask : {true, false}) {
        SCOPED_TRACE(ask ? "asking for low latency" : "leaving the latency alone");
        Pty pty;
        StopEvent stop;
        TtyLine line(pty.path);
        // Has to precede the open, because that is when the driver is asked and when the
        // diagnostics are captured.
        line.askLowLatency(ask);
        const std::string diagnostics = OpenCapturingDiagnostics(line, stop);
        if (ask) {
            EXPECT_NE(diagnostics.find(pty.path + ": the driver has no low-latency mode"), std::string::npos)
                << diagnostics;
        } else {
            EXPECT_EQ(diagnostics, "");
        }
        ASSERT_TRUE(line.apply(LineSettings{}));
        const Bytes bytes = AllByteValues();
        line.write(bytes.data(), bytes.size());
        EXPECT_EQ(pty.readMaster(bytes.size()), bytes);
        ASSERT_EQ(::write(pty.master, "ok", 2), 2);
        std::uint8_t got[2] = {};
        std::size_t received = 0;
        // readSome may return fewer bytes than asked for, so the two bytes can take two rounds.
        // The ASSERT on a non-zero count keeps the loop from running for ever.
        while (received < 2) {
            const std::size_t n = line.readSome(got + received, 2 - received, 2000);
            ASSERT_GT(n, 0u);
            received += n;
        }
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 2), "ok");
        line.close();
    }
}

// On a serial driver with a low-latency mode (named by
// OSTREL_TEST_SERIAL_DEVICE), the mode is on while the line is open and the
// driver's flags are as they were after it closes.
TEST(TtyLine, LowLatencyOnARealDriverIsSetAndGivenBack) {
    const char* device = std::getenv("OSTREL_TEST_SERIAL_DEVICE");
    if (device == nullptr)
        GTEST_SKIP() << "no serial driver with a low-latency mode here: set OSTREL_TEST_SERIAL_DEVICE to a "
                        "device (a USB serial adapter) to test it";
    // Gives the driver's flags, or -1 if it refuses the request, which the test below takes as a
    // reason to skip.
    auto flagsOf = [](int fd) {
        serial_struct serial{};
        return ::ioctl(fd, TIOCGSERIAL, &serial) == 0 ? serial.flags : -1;
    };
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal. The probe is closed again before the line opens the
    // device for itself.
    const int probe = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(probe, 0) << device << ": " << std::strerror(errno);
    const int before = flagsOf(probe);
    ::close(probe);
    if (before < 0) GTEST_SKIP() << device << " has no low-latency mode (TIOCGSERIAL refused)";

    StopEvent stop;
    TtyLine line(device);
    const std::string diagnostics = OpenCapturingDiagnostics(line, stop);
    EXPECT_EQ(diagnostics, "");
    // Read through the line's own descriptor while it is open, as the mode is given back at close.
    EXPECT_NE(flagsOf(line.descriptor()) & ASYNC_LOW_LATENCY, 0);
    line.close();

    const int after = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(after, 0);
    // Compares the whole flag word, so a driver that had low latency on beforehand must still have
    // it on.
    EXPECT_EQ(flagsOf(after), before);
    ::close(after);
}

}  // namespace
}  // namespace ostrel
