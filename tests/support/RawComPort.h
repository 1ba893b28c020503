// A bare RFC 2217 client for the boot ROM tests: it sets the line format,
// RTS and break, writes data with IAC escaping, and reads data and modem
// state from the server. The tests speak each boot protocol through it by
// hand.
//
// Against a simulator on a stepped clock (useSteppedClock), reads wait in
// the simulator's time, which passes only while the client waits: a read of
// "what arrives within 150 ms" then proves the same whatever the load of the
// machine. Before each step, and before a read looks at what it has, a
// signature request goes to the server: its answer comes after every byte
// the module sent in answer to what was written before it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

class RawComPort {
public:
    static constexpr std::uint8_t PARITY_NONE = 1, PARITY_EVEN = 3;
    static constexpr std::uint8_t STOP_ONE = 1, STOP_TWO = 2;

    explicit RawComPort(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
        }
        int yes = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        sendRaw({IAC, WILL, COM_PORT, IAC, DO, COM_PORT, IAC, WILL, BINARY, IAC, DO, BINARY});
    }
    ~RawComPort() { ::close(fd_); }
    RawComPort(const RawComPort&) = delete;
    RawComPort& operator=(const RawComPort&) = delete;

    void setFormat(std::uint32_t baudRate, std::uint8_t parity = PARITY_NONE, std::uint8_t stopBits = STOP_ONE) {
        command(1, {static_cast<std::uint8_t>(baudRate >> 24), static_cast<std::uint8_t>(baudRate >> 16),
                    static_cast<std::uint8_t>(baudRate >> 8), static_cast<std::uint8_t>(baudRate)});
        command(2, {8});
        command(3, {parity});
        command(4, {stopBits});
    }
    void setRts(bool on) { command(5, {static_cast<std::uint8_t>(on ? 11 : 12)}); }
    void setBreak(bool on) { command(5, {static_cast<std::uint8_t>(on ? 5 : 6)}); }

    void write(const Bytes& data) {
        Bytes escaped;
        for (std::uint8_t b : data) {
            escaped.push_back(b);
            if (b == IAC) escaped.push_back(IAC);
        }
        sendRaw(escaped);
    }

    // From now on time is the simulator's, moved on by advance.
    void useSteppedClock(std::function<void(milliseconds)> advance) { advance_ = std::move(advance); }

    // Up to count data bytes, waiting at most the time-out for them.
    Bytes read(std::size_t count, milliseconds timeout = milliseconds(3000)) {
        if (advance_) {
            waitStepped([&] { return data_.size() >= count; }, timeout);
        } else {
            const auto deadline = std::chrono::steady_clock::now() + timeout;
            while (data_.size() < count && pump(deadline)) {
            }
        }
        const std::size_t n = std::min(count, data_.size());
        Bytes bytes(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
        data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(n));
        return bytes;
    }

    // What arrives within the time (for checking silence).
    Bytes readFor(milliseconds time) { return read(SIZE_MAX, time); }

    // Drops the data received so far.
    void discardInput() { data_.clear(); }

    bool cts() const { return (modem_ & 0x10) != 0; }
    // DSR once everything the module sent before now has arrived.
    bool dsrNow() {
        settle();
        return (modem_ & 0x20) != 0;
    }
    bool waitCts(bool on, milliseconds timeout = milliseconds(3000)) {
        if (advance_) return waitStepped([&] { return cts() == on; }, timeout);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (cts() != on) {
            if (!pump(deadline)) return false;
        }
        return true;
    }

private:
    static constexpr std::uint8_t IAC = 0xFF, WILL = 0xFB, DO = 0xFD, SB = 0xFA, SE = 0xF0;
    static constexpr std::uint8_t COM_PORT = 44, BINARY = 0;
    static constexpr std::uint8_t SIGNATURE = 0, SIGNATURE_ANSWER = 100, NOTIFY_MODEMSTATE = 107;

    // Until done() holds, or the time-out has passed on the stepped clock.
    template <typename Done>
    bool waitStepped(Done done, milliseconds timeout) {
        for (milliseconds waited{0};; waited += STEP) {
            settle();
            if (done()) return true;
            if (waited >= timeout) return false;
            advance_(STEP);
        }
    }

    // Returns once the server has answered a signature request sent now.
    void settle() {
        const unsigned before = signatures_;
        command(SIGNATURE, {});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (signatures_ == before) {
            if (!pump(deadline)) throw std::runtime_error("the simulator did not answer a signature request");
        }
    }

    void command(std::uint8_t code, const Bytes& value) {
        Bytes bytes{IAC, SB, COM_PORT, code};
        for (std::uint8_t b : value) {
            bytes.push_back(b);
            if (b == IAC) bytes.push_back(IAC);
        }
        bytes.insert(bytes.end(), {IAC, SE});
        sendRaw(bytes);
    }

    void sendRaw(const Bytes& bytes) {
        if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("send to the simulator failed");
        }
    }

    // Reads what the socket has until the deadline; false when nothing came.
    bool pump(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        std::uint8_t buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) decode(buffer[i]);
        return true;
    }

    // Telnet: data, IAC IAC, IAC verb option, IAC SB ... IAC SE.
    void decode(std::uint8_t b) {
        switch (state_) {
            case State::Data:
                if (b == IAC) {
                    state_ = State::Iac;
                } else {
                    data_.push_back(b);
                }
                break;
            case State::Iac:
                if (b == IAC) {
                    data_.push_back(b);
                    state_ = State::Data;
                } else if (b == SB) {
                    sub_.clear();
                    state_ = State::Sub;
                } else {
                    state_ = b >= 0xFB ? State::Option : State::Data;
                }
                break;
            case State::Option: state_ = State::Data; break;
            case State::Sub:
                if (b == IAC) {
                    state_ = State::SubIac;
                } else {
                    sub_.push_back(b);
                }
                break;
            case State::SubIac:
                if (b == SE) {
                    if (sub_.size() == 3 && sub_[0] == COM_PORT && sub_[1] == NOTIFY_MODEMSTATE) modem_ = sub_[2];
                    if (sub_.size() >= 2 && sub_[0] == COM_PORT && sub_[1] == SIGNATURE_ANSWER) ++signatures_;
                    state_ = State::Data;
                } else {
                    sub_.push_back(b);
                    state_ = State::Sub;
                }
                break;
        }
    }

    enum class State { Data, Iac, Option, Sub, SubIac };
    int fd_ = -1;
    State state_ = State::Data;
    Bytes sub_;
    std::deque<std::uint8_t> data_;
    std::uint8_t modem_ = 0;
    static constexpr milliseconds STEP{1};
    std::function<void(milliseconds)> advance_;  // set on a stepped clock
    unsigned signatures_ = 0;                    // signature answers received
};

}  // namespace ostrel::test
