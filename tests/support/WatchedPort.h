// A loopback port that tells whether anyone connected to it: a refused run,
// or a port that a run must leave alone, never opened it.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/support/LoopbackListener.h"

namespace ostrel::test {

class WatchedPort {
public:
    WatchedPort() {
        std::uint16_t port = 0;
        fd_ = ListenOnLoopback(port);
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        url_ = "rfc2217://127.0.0.1:" + std::to_string(port);
    }
    ~WatchedPort() { ::close(fd_); }
    WatchedPort(const WatchedPort&) = delete;
    WatchedPort& operator=(const WatchedPort&) = delete;

    const std::string& url() const { return url_; }
    bool connected() const {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return false;
        ::close(client);
        return true;
    }

private:
    int fd_ = -1;
    std::string url_;
};

}  // namespace ostrel::test
