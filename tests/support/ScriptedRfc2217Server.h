// A terminal server played by a test on a free loopback port. It hangs up
// on its first `hangUps` clients at once, then sends its greeting to the
// next one, the rest of its script once the client has raised RTS (the last
// step of its open, after the purge), and keeps what the client sends until
// it leaves.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LoopbackListener.h"

namespace ostrel::test {

class ScriptedRfc2217Server {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit ScriptedRfc2217Server(Bytes greeting, Bytes afterOpen = {}, int hangUps = 0)
        : greeting_(std::move(greeting)), afterOpen_(std::move(afterOpen)), hangUps_(hangUps) {
        listener_ = ListenOnLoopback(port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedRfc2217Server() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    ScriptedRfc2217Server(const ScriptedRfc2217Server&) = delete;
    ScriptedRfc2217Server& operator=(const ScriptedRfc2217Server&) = delete;

    std::string url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    // What the client sent; call after the client closed.
    const Bytes& received() {
        thread_.join();
        return received_;
    }
    // Whether the client ended with an orderly close rather than a reset;
    // call after received().
    bool endedCleanly() const { return endedCleanly_; }

private:
    void serve() {
        for (int i = 0; i < hangUps_; ++i) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            ::close(client);
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        ::send(client, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
        const Bytes rtsOn = {0xFF, 0xFA, 44, 5, 11, 0xFF, 0xF0};
        bool opened = false;
        std::uint8_t chunk[512];
        ssize_t n;
        while ((n = ::recv(client, chunk, sizeof chunk, 0)) > 0) {
            received_.insert(received_.end(), chunk, chunk + n);
            if (!opened &&
                std::search(received_.begin(), received_.end(), rtsOn.begin(), rtsOn.end()) != received_.end()) {
                opened = true;
                ::send(client, afterOpen_.data(), afterOpen_.size(), MSG_NOSIGNAL);
            }
        }
        endedCleanly_ = n == 0;
        ::close(client);
    }

    Bytes greeting_;
    Bytes afterOpen_;
    int hangUps_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    Bytes received_;
    bool endedCleanly_ = false;
};

}  // namespace ostrel::test
