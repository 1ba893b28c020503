// A bare TCP client for checking ostrel-sim byte by byte: it writes exactly
// the bytes a test gives and reads the server's stream either raw or split
// into data bytes and COM-port subnegotiations (Telnet framing undone).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

class WireClient {
public:
    explicit WireClient(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("WireClient: cannot connect to port " + std::to_string(port));
        }
        int yes = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    ~WireClient() { ::close(fd_); }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    void sendRaw(const Bytes& bytes) {
        if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("WireClient: send failed");
        }
    }

    // Data with every 0xFF doubled.
    void sendData(const Bytes& data) {
        Bytes escaped;
        for (std::uint8_t b : data) {
            escaped.push_back(b);
            if (b == 0xFF) escaped.push_back(0xFF);
        }
        sendRaw(escaped);
    }

    // IAC SB 44 <command> <value> IAC SE (the value escaped).
    void comPort(std::uint8_t command, const Bytes& value) {
        Bytes bytes{0xFF, 0xFA, 44, command};
        for (std::uint8_t b : value) {
            bytes.push_back(b);
            if (b == 0xFF) bytes.push_back(0xFF);
        }
        bytes.insert(bytes.end(), {0xFF, 0xF0});
        sendRaw(bytes);
    }

    // What the client does on opening: agree to the server's offers and
    // ask for the COM-port option, then read until the server's answer.
    void negotiate() {
        sendRaw({0xFF, 0xFB, 44, 0xFF, 0xFD, 0, 0xFF, 0xFB, 0, 0xFF, 0xFD, 3});
        while (!sawOption(0xFD, 44)) pump(timeout_);
    }

    void setBaudRate(std::uint32_t rate) {
        comPort(1, {static_cast<std::uint8_t>(rate >> 24), static_cast<std::uint8_t>(rate >> 16),
                    static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate)});
    }
    void setRts(bool on) { comPort(5, {static_cast<std::uint8_t>(on ? 11 : 12)}); }

    // Exactly count raw bytes, or throws after the time-out.
    Bytes readRaw(std::size_t count) {
        while (raw_.size() < count) receive(timeout_);
        Bytes out(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(count));
        raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(count));
        return out;
    }

    // Exactly count data bytes, subnegotiations set aside.
    Bytes readData(std::size_t count) {
        try {
            while (data_.size() < count) pump(timeout_);
        } catch (const std::runtime_error&) {
            throw std::runtime_error("WireClient: expected " + std::to_string(count) + " data bytes, got " +
                                     std::to_string(data_.size()) + ": " + hex(Bytes(data_.begin(), data_.end())));
        }
        Bytes out(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(count));
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(count));
        return out;
    }

    // The data bytes the module sent before the server answered a signature
    // request sent now: its answer comes after everything the module said in
    // answer to what the client sent before it, so an empty result proves
    // that the module answered none of it, without a time window.
    Bytes settle() {
        const unsigned before = signatures_;
        comPort(0, {});
        while (signatures_ == before) pump(timeout_);
        Bytes out(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(settledData_));
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(settledData_));
        settledData_ = 0;
        return out;
    }

    // The next COM-port subnegotiation payload (command and value).
    Bytes nextComPort() {
        while (subs_.empty()) pump(timeout_);
        Bytes out = subs_.front();
        subs_.pop_front();
        return out;
    }

    // A subnegotiation has arrived and was not taken yet.
    bool comPortPending() const { return !subs_.empty(); }

    // Waits for a NOTIFY-MODEMSTATE whose CTS bit is the given level and
    // returns the state byte; other subnegotiations are dropped.
    std::uint8_t waitCts(bool on) {
        for (;;) {
            const Bytes sub = nextComPort();
            if (sub.size() == 2 && sub[0] == 107 && ((sub[1] & 0x10) != 0) == on) return sub[1];
        }
    }

    // CTS as the last notification gave it.
    bool cts() const { return cts_; }

    // Waits until CTS is at the level (at once when it already is).
    void awaitCts(bool level) {
        const auto end = std::chrono::steady_clock::now() + timeout_;
        while (cts_ != level) {
            if (std::chrono::steady_clock::now() > end) throw std::runtime_error("WireClient: CTS did not change");
            pump(std::chrono::milliseconds(10), false);
        }
    }

    // The host's resynchronisation: wait for CTS low, RTS low, wait for CTS
    // high, RTS high.
    void handshake() {
        awaitCts(false);
        setRts(false);
        awaitCts(true);
        setRts(true);
    }

    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

private:
    static std::string hex(const Bytes& bytes) {
        std::string text;
        char digits[4];
        for (std::uint8_t b : bytes) {
            std::snprintf(digits, sizeof digits, "%02X ", b);
            text += digits;
        }
        return text;
    }

    bool sawOption(std::uint8_t verb, std::uint8_t option) const {
        for (const auto& o : options_) {
            if (o.first == verb && o.second == option) return true;
        }
        return false;
    }

    void receive(std::chrono::milliseconds timeout, bool mustGet = true) {
        pollfd p{fd_, POLLIN, 0};
        std::uint8_t buffer[4096];
        ssize_t n = 0;
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0 || (n = ::recv(fd_, buffer, sizeof buffer, 0)) <= 0) {
            if (mustGet) throw std::runtime_error("WireClient: nothing received in time");
            return;
        }
        raw_.insert(raw_.end(), buffer, buffer + n);
    }

    // Moves what arrived through the Telnet decoder.
    void pump(std::chrono::milliseconds timeout, bool mustGet = true) {
        receive(timeout, mustGet);
        while (!raw_.empty()) {
            const std::uint8_t b = raw_.front();
            if (b != 0xFF) {
                data_.push_back(b);
                raw_.pop_front();
                continue;
            }
            if (raw_.size() < 2) return;
            const std::uint8_t verb = raw_[1];
            if (verb == 0xFF) {
                data_.push_back(0xFF);
                raw_.erase(raw_.begin(), raw_.begin() + 2);
            } else if (verb >= 0xFB && verb <= 0xFE) {
                if (raw_.size() < 3) return;
                options_.push_back({verb, raw_[2]});
                raw_.erase(raw_.begin(), raw_.begin() + 3);
            } else if (verb == 0xFA) {
                Bytes sub;
                std::size_t i = 3;
                for (; i + 1 < raw_.size() && !(raw_[i] == 0xFF && raw_[i + 1] == 0xF0); ++i) {
                    sub.push_back(raw_[i]);
                    if (raw_[i] == 0xFF) ++i;  // a doubled 0xFF inside
                }
                if (i + 1 >= raw_.size()) return;
                if (sub.size() == 2 && sub[0] == 107) cts_ = (sub[1] & 0x10) != 0;
                if (!sub.empty() && sub[0] == 100) {
                    ++signatures_;  // settle()'s, kept out of the other answers
                    settledData_ = data_.size();
                } else {
                    subs_.push_back(sub);
                }
                raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(i + 2));
            } else {
                raw_.erase(raw_.begin(), raw_.begin() + 2);
            }
        }
    }

    int fd_ = -1;
    std::chrono::milliseconds timeout_{5000};
    bool cts_ = false;
    unsigned signatures_ = 0;      // signature answers received
    std::size_t settledData_ = 0;  // data bytes before the last of them
    std::deque<std::uint8_t> raw_;
    std::deque<std::uint8_t> data_;
    std::deque<Bytes> subs_;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> options_;
};

}  // namespace ostrel::test
