// What the program says when a port cannot be opened: each reason in its
// own words, and the run ends with status 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/OstrelProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// A pseudo-terminal whose device side this process holds locked, as another
// program using the port would.
class HeldTerminal {
public:
    HeldTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        path_ = ::ptsname(master_);
        device_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (device_ >= 0) ::flock(device_, LOCK_EX | LOCK_NB);
    }
    ~HeldTerminal() {
        if (device_ >= 0) ::close(device_);
        if (master_ >= 0) ::close(master_);
    }
    const std::string& path() const { return path_; }

private:
    int master_ = -1;
    int device_ = -1;
    std::string path_;
};

TEST(PortErrorsTest, EachReasonIsSaidAndTheRunFails) {
    const test::TempDir home("port-errors");
    std::filesystem::create_symlink(OSTREL_BUILTINS, home.file("builtins.qpf"));
    const std::string plainFile = home.write("not-a-tty", "");
    const HeldTerminal held;
    ASSERT_FALSE(held.path().empty());
    std::filesystem::create_symlink("/dev/ttyOstrelGone", home.file("usb-Gone_X9-if00-port0"));
    struct Case {
        std::string port;
        std::string ports;  // Ports.ini
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"/dev/ttyOstrelMissing", "", "/dev/ttyOstrelMissing does not exist"},
             {"COM1", "[Ports]\nCOM1=/dev/ttyOstrelMissing\n", "COM1: /dev/ttyOstrelMissing does not exist"},
             {plainFile, "", plainFile + " is not a serial device"},
             {held.path(), "", held.path() + " is in use by another program (pid " + std::to_string(::getpid())},
             {"rfc2217://127.0.0.1:1", "", "rfc2217://127.0.0.1:1: no server answers"},
             {"rfc2217://nohost", "", "rfc2217://nohost is not a valid rfc2217://host:port address"},
             // A stable name whose adapter is not plugged in.
             {home.file("usb-Gone_X9-if00-port0"), "",
              home.file("usb-Gone_X9-if00-port0") +
                  " points nowhere: it leads to /dev/ttyOstrelGone, which is not there"},
         }) {
        SCOPED_TRACE(c.message);
        home.write("Ports.ini", c.ports);
        test::OstrelProcess run(home.path().string(),
                                {"-NoBanner", "-AutoStart", "-NoWarnings", "-EraseObj", "-COM", c.port});
        EXPECT_EQ(run.finish(), 1);
        // The reason is in the job's result line too.
        const std::size_t result = run.errors().find("[ERR 000014@");
        ASSERT_NE(result, std::string::npos) << run.errors();
        const std::string line = run.errors().substr(result, run.errors().find('\n', result) - result);
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
        // The last line is the reason itself, naming the port; the code's
        // catch-all text stands only in the result line.
        const std::string last = run.errors().substr(run.errors().rfind('\n', run.errors().size() - 2) + 1);
        EXPECT_EQ(last.rfind(c.port, 0), 0u) << last;
        EXPECT_NE(last.find(c.message.substr(c.message.find(' '))), std::string::npos) << last;
        EXPECT_EQ(run.errors().find("\nThe serial port is already in use or is not available\n"), std::string::npos);
        // Besides those two lines the reason is not repeated.
        const std::string reason = c.message.substr(c.message.find(' '));
        std::size_t times = 0;
        for (std::size_t at = 0; (at = run.errors().find(reason, at)) != std::string::npos; at += reason.size())
            ++times;
        EXPECT_EQ(times, 2u) << run.errors();
    }
}

// A pseudo-terminal behind a by-id style link, named by the link through
// Ports.ini and through -COM: the job opens it and sends its wake-up; the
// master side then closes, as when an adapter is pulled out, and the job
// ends at once with the port and the device named, not after a time-out.
TEST(PortErrorsTest, AStableLinkIsUsedAndAVanishedDeviceEndsTheJob) {
    const test::TempDir home("port-link");
    std::filesystem::create_symlink(OSTREL_BUILTINS, home.file("builtins.qpf"));
    home.write("fw.bin", std::string(512, '\x5A'));  // a job with something to send
    const std::string link = home.file("usb-Maker_X_A1B2C3-if00-port0");
    struct Case {
        std::string port;
        std::string ports;   // Ports.ini
        std::string prefix;  // before the device in the message
    };
    for (const Case& c : std::vector<Case>{{link, "", ""}, {"COM1", "[Ports]\nCOM1=" + link + "\n", "COM1: "}}) {
        SCOPED_TRACE(c.port);
        int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const std::string terminal = ::ptsname(master);
        // Held open so that the master reads what the program writes.
        const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        std::filesystem::remove(link);
        std::filesystem::create_symlink(terminal, link);
        home.write("Ports.ini", c.ports);
        test::OstrelProcess run(home.path().string(), {"-NoBanner", "-AutoStart", "-NoWarnings", "-COM", c.port,
                                                       "-PATH", home.path().string(), "-BIN", "fw.bin"});
        pollfd wakeUp{master, POLLIN, 0};
        ASSERT_EQ(::poll(&wakeUp, 1, 60000), 1) << "nothing was sent on the link";
        char byte = 0;
        EXPECT_EQ(::read(master, &byte, 1), 1);
        ::close(slave);
        ::close(master);
        EXPECT_EQ(run.finish(), 1);
        EXPECT_NE(run.errors().find("[ERR 000014@"), std::string::npos) << run.errors();
        EXPECT_NE(run.errors().find(c.prefix + link + " (a link to " + terminal + ") is gone: the device was removed"),
                  std::string::npos)
            << run.errors();
    }
}

}  // namespace
}  // namespace ostrel
