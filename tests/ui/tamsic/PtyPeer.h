// The far end of a pseudo-terminal, standing in for a modem in tests of the
// port's byte traffic. The port map of a temporary module directory names
// the pty's device as COM<n>.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace ostrel::test {

class PtyPeer {
public:
    PtyPeer() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) device_ = ::ptsname(master_);
        // Keep one handle on the device open so the master never sees a hang-up
        // between the port's sessions.
        if (!device_.empty()) holder_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~PtyPeer() {
        if (holder_ >= 0) ::close(holder_);
        if (master_ >= 0) ::close(master_);
    }
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& device() const { return device_; }

    void send(const std::string& bytes) const {
        [[maybe_unused]] auto written = ::write(master_, bytes.data(), bytes.size());
    }

    // Everything that arrives within `ms` milliseconds of quiet.
    std::string receive(int ms = 300) const {
        std::string bytes;
        pollfd wait{master_, POLLIN, 0};
        while (::poll(&wait, 1, ms) == 1) {
            char buffer[4096];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }

private:
    int master_ = -1;
    int holder_ = -1;
    std::string device_;
};

}  // namespace ostrel::test
