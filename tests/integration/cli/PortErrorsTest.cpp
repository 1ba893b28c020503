// What the program says when a port cannot be opened: each reason in its
// own words, and the run ends with status 1.
#include <gtest/gtest.h>

#include <fcntl.h>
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
         }) {
        SCOPED_TRACE(c.message);
        home.write("Ports.ini", c.ports);
        test::OstrelProcess run(home.path().string(), {"-NoBanner", "-AutoStart", "-NoWarnings", "-EraseObj", "-COM", c.port});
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
        for (std::size_t at = 0; (at = run.errors().find(reason, at)) != std::string::npos; at += reason.size()) ++times;
        EXPECT_EQ(times, 2u) << run.errors();
    }
}

}  // namespace
}  // namespace ostrel
