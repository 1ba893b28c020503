#include "tester/Rfc2217Line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace ostrel::tamsic {

namespace {

constexpr std::uint8_t IAC = 0xFF, SB = 0xFA, SE = 0xF0;
constexpr std::uint8_t WILL = 0xFB, WONT = 0xFC, DO = 0xFD, DONT = 0xFE;
constexpr std::uint8_t BINARY = 0, SGA = 3, COM_PORT = 44;

constexpr std::uint8_t SET_BAUDRATE = 1, SET_DATASIZE = 2, SET_PARITY = 3, SET_STOPSIZE = 4,
                       SET_CONTROL = 5, PURGE_DATA = 12;
constexpr std::uint8_t CONTROL_NO_FLOW = 1, CONTROL_HARDWARE_FLOW = 3, CONTROL_DTR_ON = 8,
                       CONTROL_DTR_OFF = 9, CONTROL_RTS_ON = 11, CONTROL_RTS_OFF = 12;
constexpr std::uint8_t PURGE_BOTH = 3, PARITY_NONE = 1, STOP_ONE = 1;

constexpr int kConnectTimeoutMs = 5000;
// Servers that answer the option late are not waited for beyond this.
constexpr int kNegotiationTimeoutMs = 1000;
constexpr int kCloseTimeoutMs = 500;
constexpr int kBusyAttempts = 10;
constexpr int kBusyPauseMs = 50;

std::string Escaped(const char* data, std::size_t size) {
    std::string out;
    out.reserve(size + 8);
    for (std::size_t i = 0; i < size; ++i) {
        out += data[i];
        if (static_cast<std::uint8_t>(data[i]) == IAC) out += static_cast<char>(IAC);
    }
    return out;
}

std::string Bytes(std::initializer_list<std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// A baud rate as the four bytes of SET-BAUDRATE, in network order.
std::string BaudBytes(int baud) {
    std::string value(4, '\0');
    for (int i = 0; i < 4; ++i) value[i] = static_cast<char>((baud >> (24 - 8 * i)) & 0xFF);
    return value;
}

std::string Subnegotiation(std::uint8_t command, const std::string& value) {
    return Bytes({IAC, SB, COM_PORT, command}) + Escaped(value.data(), value.size()) + Bytes({IAC, SE});
}

int ConnectTo(const addrinfo& address) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0) return -errno;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS) {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    pollfd wait{fd, POLLOUT, 0};
    int error = ETIMEDOUT;
    if (::poll(&wait, 1, kConnectTimeoutMs) == 1) {
        socklen_t length = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error != 0) {
        ::close(fd);
        return -error;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

}  // namespace

std::unique_ptr<Rfc2217Line> Rfc2217Line::Connect(const std::string& hostPort, int& error) {
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos) {
        error = EINVAL;
        return nullptr;
    }
    std::string host = hostPort.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string service = hostPort.substr(colon + 1);
    while (!service.empty() && service.back() == '/') service.pop_back();

    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) {
        error = EHOSTUNREACH;
        return nullptr;
    }
    std::unique_ptr<Rfc2217Line> line;
    // A terminal server serves one client per port: one that closes the
    // connection at once may still be letting the previous client go.
    for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPauseMs));
        int fd = -ECONNREFUSED;
        for (addrinfo* address = found; address && fd < 0; address = address->ai_next) fd = ConnectTo(*address);
        if (fd < 0) {
            error = -fd;
            break;
        }
        line.reset(new Rfc2217Line(fd));
        if ((error = line->negotiate()) == 0) break;
        line.reset();
        if (error != ECONNRESET) break;
    }
    ::freeaddrinfo(found);
    return line;
}

Rfc2217Line::~Rfc2217Line() {
    // Closing a socket with unread bytes resets the connection, and a server
    // may then drop the last commands (DTR off, purge) unread. So the
    // server is told we are done, and what it still sends is read until it
    // closes its side.
    ::shutdown(socket_, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{socket_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
        char scratch[1024];
        if (::recv(socket_, scratch, sizeof scratch, 0) <= 0) break;
    }
    ::close(socket_);
}

int Rfc2217Line::negotiate() {
    weWill_[COM_PORT] = weWill_[BINARY] = theyWill_[BINARY] = true;
    if (const int error = sendRaw(Bytes({IAC, WILL, COM_PORT, IAC, WILL, BINARY, IAC, DO, BINARY}))) {
        return error;
    }
    // Wait for the server's word on the option; bytes that arrive before the
    // port is configured are dropped, as the purge after opening would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNegotiationTimeoutMs);
    char scratch[256];
    while (comPortAnswer_ == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd wait{socket_, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
        std::size_t got = 0;
        if (const int error = receive(scratch, sizeof scratch, got)) return error;
    }
    return comPortAnswer_ == DONT ? EPROTONOSUPPORT : 0;
}

int Rfc2217Line::configure(int baud, bool hardwareHandshake) {
    // Sent as one piece so that no data byte slips in between.
    return sendRaw(Subnegotiation(SET_BAUDRATE, BaudBytes(baud)) + Subnegotiation(SET_DATASIZE, Bytes({8})) +
                   Subnegotiation(SET_PARITY, Bytes({PARITY_NONE})) + Subnegotiation(SET_STOPSIZE, Bytes({STOP_ONE})) +
                   Subnegotiation(SET_CONTROL, Bytes({hardwareHandshake ? CONTROL_HARDWARE_FLOW : CONTROL_NO_FLOW})));
}

int Rfc2217Line::setBaudRate(int baud) { return sendCommand(SET_BAUDRATE, BaudBytes(baud)); }

int Rfc2217Line::setDtr(bool on) { return sendCommand(SET_CONTROL, Bytes({on ? CONTROL_DTR_ON : CONTROL_DTR_OFF})); }

int Rfc2217Line::setRts(bool on) { return sendCommand(SET_CONTROL, Bytes({on ? CONTROL_RTS_ON : CONTROL_RTS_OFF})); }

int Rfc2217Line::purge() {
    if (const int error = sendCommand(PURGE_DATA, Bytes({PURGE_BOTH}))) return error;
    // Data already on its way to us is dropped too; commands in it are still answered.
    char scratch[1024];
    std::size_t got = 0;
    do {
        if (const int error = receive(scratch, sizeof scratch, got)) return error;
    } while (got > 0);
    return 0;
}

int Rfc2217Line::read(char* data, std::size_t size, std::size_t& got) { return receive(data, size, got); }

int Rfc2217Line::write(const char* data, std::size_t size, int stopFd) {
    return sendRaw(Escaped(data, size), stopFd);
}

int Rfc2217Line::receive(char* data, std::size_t size, std::size_t& got) {
    got = 0;
    std::uint8_t raw[1024];
    // Every data byte takes at least one raw byte, so `size` raw bytes fit.
    const ssize_t count = ::recv(socket_, raw, std::min(size, sizeof raw), 0);
    if (count == 0) return ECONNRESET;
    if (count < 0) return errno == EAGAIN || errno == EINTR ? 0 : errno;
    for (ssize_t i = 0; i < count; ++i) decode(raw[i], data, got);
    return 0;
}

void Rfc2217Line::decode(std::uint8_t byte, char* data, std::size_t& got) {
    switch (state_) {
    case State::Data:
        if (byte == IAC) state_ = State::Iac;
        else data[got++] = static_cast<char>(byte);
        break;
    case State::Iac:
        if (byte == IAC) {
            data[got++] = static_cast<char>(byte);
            state_ = State::Data;
        } else if (byte >= WILL) {
            verb_ = byte;
            state_ = State::Option;
        } else {
            state_ = byte == SB ? State::Sub : State::Data;
        }
        break;
    case State::Option:
        onOption(verb_, byte);
        state_ = State::Data;
        break;
    case State::Sub:
        // The server's answers and notifications carry nothing the tester uses.
        if (byte == IAC) state_ = State::SubIac;
        break;
    case State::SubIac:
        state_ = byte == SE ? State::Data : State::Sub;
        break;
    }
}

// Only requests are answered, and only when they change something, so that
// two peers never answer each other's answers.
void Rfc2217Line::onOption(std::uint8_t verb, std::uint8_t option) {
    const bool weSupport = option == BINARY || option == COM_PORT;
    const bool theySupport = option == BINARY || option == SGA || option == COM_PORT;
    if (option == COM_PORT && (verb == DO || verb == DONT)) comPortAnswer_ = verb;
    // A request is accepted when we support the option, refused otherwise.
    auto answerRequest = [this, option](std::array<bool, 256>& enabled, bool supported, std::uint8_t yes,
                                        std::uint8_t no) {
        if (enabled[option]) return;
        enabled[option] = supported;
        sendRaw(Bytes({IAC, supported ? yes : no, option}));
    };
    switch (verb) {
    case DO:
        answerRequest(weWill_, weSupport, WILL, WONT);
        break;
    case WILL:
        answerRequest(theyWill_, theySupport, DO, DONT);
        break;
    case DONT:
        weWill_[option] = false;
        break;
    case WONT:
        theyWill_[option] = false;
        break;
    }
}

int Rfc2217Line::sendCommand(std::uint8_t command, const std::string& value) {
    return sendRaw(Subnegotiation(command, value));
}

int Rfc2217Line::sendRaw(const std::string& bytes, int stopFd) {
    std::lock_guard lock(sendMutex_);
    return WriteWithTimeout(socket_, bytes.data(), bytes.size(), stopFd, true);
}

}  // namespace ostrel::tamsic
