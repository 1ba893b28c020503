/*
 * Carries a serial port over one TCP connection, with Telnet commands mixed into the data. open()
 * connects and negotiates, and tries again if the server hangs up meanwhile; openOver() starts at
 * the negotiation. Incoming bytes go from receive() to parse(), whose state machine puts plain
 * data into rx_ and acts on options, modem states and baud rate answers. No thread reads in the
 * background, so this state moves on only while a caller reads, waits or asks. Outgoing bytes pass
 * through sendAll(), which applies the time-outs. A lost connection raises an exception and leaves
 * the socket for close() to release.
 */
#include "serial/Rfc2217Line.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "serial/SocketConnect.h"

namespace ostrel {
namespace {

// Telnet
constexpr std::uint8_t IAC = 0xFF, DONT = 0xFE, DO = 0xFD, WONT = 0xFC, WILL = 0xFB, SB = 0xFA, SE = 0xF0;
constexpr std::uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;

// COM port control commands (client to server; the server answers +100)
constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kSetControl = 5,
                       kNotifyModemState = 7, kSetModemStateMask = 11, kPurgeData = 12, kServerOffset = 100;
constexpr std::uint8_t kModemCts = 0x10, kModemDsr = 0x20;

// SET-CONTROL values
constexpr std::uint8_t kNoFlow = 1, kSoftwareFlow = 2, kHardwareFlow = 3, kBreakOn = 5, kBreakOff = 6, kDtrOn = 8,
                       kDtrOff = 9, kRtsOn = 11, kRtsOff = 12;

// Every COM port answer is a few bytes; a longer subnegotiation is cut.
constexpr std::size_t kMaxSubnegotiation = 64;

// Given to each address of the host in turn, so a host with two silent addresses can take twice as
// long.
constexpr int kConnectMs = 5000;
// Of the negotiation's limit, the last part waits for the first modem
// state, which servers send right after the options are agreed.
constexpr int kNegotiationMs = 6000;
// One sixth: of 6000 ms, 5000 are for the options and 1000 for the modem state.
constexpr int kFirstModemStateShare = 6;
// A server that serves one client per port may hang up on a new client
// while it still lets the previous one go: the connection is tried again.
constexpr int kBusyAttempts = 10;
constexpr int kBusyPauseMs = 50;
// How long close waits for the server to end the connection.
constexpr int kCloseMs = 500;

struct AddressListFree {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

bool Supported(std::uint8_t option) { return option == kBinary || option == kSuppressGoAhead || option == kComPort; }

// The protocol's numbers, which differ from the order of the enum: Even comes before Odd there,
// but is 3 here against 2.
std::uint8_t ParityCode(Parity parity) {
    switch (parity) {
        case Parity::Odd: return 2;
        case Parity::Even: return 3;
        default: return 1;
    }
}

// Never negative, because a negative wait means "no limit" further down. Fractions are cut off, so
// a deadline less than 1 ms away already counts as passed.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long>(0, left.count()));
}

std::chrono::steady_clock::time_point DeadlineIn(int ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

std::optional<Rfc2217Line::Address> Rfc2217Line::parseUrl(const std::string& url) {
    static const std::string scheme = "rfc2217://";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string rest = url.substr(scheme.size());
    // Drops a path or query. Without one, find_first_of gives npos and the whole rest is kept.
    rest = rest.substr(0, rest.find_first_of("/?"));
    Address address;
    std::size_t colon;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) return std::nullopt;
        // For "[::1]:4001" close is 4, so the host is the 3 characters "::1", and the colon before
        // the port must stand at 5.
        address.host = rest.substr(1, close - 1);
        colon = close + 1;
        if (colon >= rest.size() || rest[colon] != ':') return std::nullopt;
    } else {
        // The last colon divides host and port, so an address with colons but no brackets still
        // gives up its final part as the port.
        colon = rest.rfind(':');
        if (colon == std::string::npos) return std::nullopt;
        address.host = rest.substr(0, colon);
    }
    address.port = rest.substr(colon + 1);
    // Checks for digits only; the range of the number is not tested here.
    if (address.host.empty() || address.port.empty() ||
        !std::all_of(address.port.begin(), address.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return address;
}

Rfc2217Line::Rfc2217Line(std::string url) : url_(std::move(url)), negotiationLimitMs_(kNegotiationMs) {}

Rfc2217Line::~Rfc2217Line() { close(); }

// close() wipes the connection's state but not the error fields, and fail() then replaces what
// connectionLost() may have recorded.
bool Rfc2217Line::refuse(std::string reason, int code) {
    close();
    return fail(std::move(reason), code);
}

bool Rfc2217Line::open(const StopEvent& stop) {
    close();
    // Only the address is kept, so the stop event must outlive every later use of the line.
    stop_ = &stop;
    const auto address = parseUrl(url_);
    if (!address) return fail(url_ + " is not a valid rfc2217://host:port address", EINVAL);
    for (int attempt = 1;; ++attempt) {
        if (!connectTo(*address)) return false;
        try {
            // A refusal returns false from here and is final. Only a connection lost during the
            // negotiation leads to another attempt.
            return negotiate();
        } catch (const cvPortException&) {
            refuse(url_ + ": the server closed the connection while negotiating", ECONNRESET);
        }
        // Tested before the pause, so ten attempts have nine pauses between them, 450 ms at most.
        if (attempt == kBusyAttempts) return false;
        // Waits on the stop's own descriptor, so that a stop cuts the pause short.
        WaitForFd(stop.fd(), POLLIN, stop, kBusyPauseMs);
    }
}

bool Rfc2217Line::openOver(int connectedSocket, const StopEvent& stop) {
    close();
    stop_ = &stop;
    // Owned from here on, so that a refused negotiation closes it too.
    socket_ = connectedSocket;
    try {
        return negotiate();
    } catch (const cvPortException&) {
        return refuse(url_ + ": the server closed the connection while negotiating", ECONNRESET);
    }
}

bool Rfc2217Line::connectTo(const Address& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &list) != 0)
        return fail(url_ + ": unknown host " + address.host, EHOSTUNREACH);
    const std::unique_ptr<addrinfo, AddressListFree> found(list);
    // Overwritten by each attempt, so the message names the failure of the last address tried.
    int error = ECONNREFUSED;
    for (const addrinfo* entry = found.get(); entry && socket_ < 0; entry = entry->ai_next)
        error = connectEntry(*entry);
    if (socket_ < 0) return fail(url_ + ": no server answers (" + std::strerror(error) + ")", error);
    // Without TCP_NODELAY the system may hold back a small write until earlier ones are
    // acknowledged, which would delay short frames.
    const int on = 1;
    ::setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

// Keeps the socket only once connected; a stop while connecting closes it.
int Rfc2217Line::connectEntry(const addrinfo& entry) {
    // Non-blocking, so that a full send buffer shows up as EAGAIN in sendAll(), where the wait can
    // obey the stop and the deadline.
    const int candidate =
        ::socket(entry.ai_family, entry.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry.ai_protocol);
    if (candidate < 0) return errno;
    int error;
    try {
        error = ConnectSocket(candidate, entry.ai_addr, entry.ai_addrlen, *stop_, kConnectMs);
    } catch (...) {
        ::close(candidate);
        throw;
    }
    if (error == 0)
        socket_ = candidate;
    else
        ::close(candidate);
    return error;
}

// A connection lost while negotiating goes up as its exception; close()
// then ends the negotiation's deadline with the rest of the state.
bool Rfc2217Line::negotiate() {
    // Must be set before the first option is sent: sendAll() and negotiateOptions() both take
    // their limits from it.
    negotiationEnd_ = DeadlineIn(negotiationLimitMs_);
    bool agreed;
    try {
        agreed = negotiateOptions();
    } catch (const cvPortTimeoutException&) {
        agreed = refuse(url_ + ": the server stopped reading while negotiating", ETIMEDOUT);
    }
    // From here on only the ordinary write time-out limits writes.
    negotiationEnd_.reset();
    return agreed;
}

bool Rfc2217Line::negotiateOptions() {
    for (std::uint8_t option : {kBinary, kComPort}) {
        // Marked as enabled before the offer goes out, so that the server's agreement is not
        // answered again: after our WILL 44, its DO 44 finds local_[44] already true and
        // onRequest() stays silent.
        local_[option] = true;
        sendOption(WILL, option);
    }
    remote_[kBinary] = true;
    sendOption(DO, kBinary);

    const auto modemWait = std::chrono::milliseconds(negotiationLimitMs_ / kFirstModemStateShare);
    const auto optionsEnd = *negotiationEnd_ - modemWait;
    // pump() may return early or bring only other bytes, so the flags and the time left are looked
    // at afresh in each round.
    while (!comPortAccepted_ && !comPortRefused_ && MillisecondsLeft(optionsEnd) > 0)
        pump(MillisecondsLeft(optionsEnd));
    // Reached by a plain refusal as well as by silence until optionsEnd.
    if (!comPortAccepted_) return refuse(url_ + " does not offer COM port control", EPROTONOSUPPORT);

    // Subnegotiations may be sent only once the option is agreed, so this has to follow the check
    // above.
    sendCommand(kSetModemStateMask, {kModemCts | kModemDsr | 0x03});
    // Asks for the current state; servers that do not answer notify on the
    // next change.
    sendCommand(kNotifyModemState, {});
    // With the default limit, options agreed after 200 ms give a wait until about 1200 ms. Options
    // agreed just before 5000 ms still end by 6000.
    const auto modemEnd = std::min(std::chrono::steady_clock::now() + modemWait, *negotiationEnd_);
    while (!modem_ && MillisecondsLeft(modemEnd) > 0) pump(MillisecondsLeft(modemEnd));
    // Not a failure: modemStatus() returns nothing until a notification arrives.
    if (!modem_) DebugOutput(url_ + ": the server reports no modem lines");
    return true;
}

// Can be called at any time and more than once. Everything learned from one connection is cleared,
// so that the next starts with fresh option tables and no half-parsed sequence.
// modemNotifications_ may run on, because it is only compared with an earlier reading of itself.
void Rfc2217Line::close() {
    if (socket_ >= 0) hangUp();
    socket_ = -1;
    state_ = State::Data;
    rx_.clear();
    rxHead_ = 0;
    sub_.clear();
    std::fill(std::begin(local_), std::end(local_), false);
    std::fill(std::begin(remote_), std::end(remote_), false);
    std::fill(std::begin(refusedLocal_), std::end(refusedLocal_), false);
    std::fill(std::begin(refusedRemote_), std::end(refusedRemote_), false);
    comPortAccepted_ = comPortRefused_ = false;
    modem_.reset();
    requestedBauds_.clear();
    negotiationEnd_.reset();
}

// Closing a socket with unread bytes resets the connection, and a server may
// then drop the last commands (DTR off, purge) unread. So the server is told
// that we are done, and what it still sends is read until it closes its side.
void Rfc2217Line::hangUp() {
    ::shutdown(socket_, SHUT_WR);
    // One deadline for the whole loop, so a server that keeps sending cannot stretch the close
    // beyond it.
    const auto deadline = DeadlineIn(kCloseMs);
    for (int left; (left = MillisecondsLeft(deadline)) > 0;) {
        pollfd wait{socket_, POLLIN, 0};
        if (::poll(&wait, 1, left) <= 0) break;
        std::uint8_t scratch[4096];
        if (::recv(socket_, scratch, sizeof scratch, 0) <= 0) break;
    }
    ::close(socket_);
}

// Throws through broken() and leaves socket_ set, so isOpen() stays true until close() is called.
void Rfc2217Line::connectionLost(const std::string& reason, int code) {
    lastError_ = url_ + ": " + reason;
    DebugOutput(lastError_);
    broken(code);
}

void Rfc2217Line::brokenConnection(int error) {
    connectionLost("the connection broke (" + std::string(std::strerror(error)) + ")", error);
}

void Rfc2217Line::ensureOpen() const {
    if (socket_ < 0) throw cvPortUnavailableException();
}

// True means that the commands were sent, not that the server took them up. A lost connection or a
// write time-out is raised as an exception instead.
bool Rfc2217Line::apply(const LineSettings& settings) {
    if (socket_ < 0) return fail(url_ + " is not open");
    const auto baud = static_cast<std::uint32_t>(settings.baudRate);
    // Queued before the command goes out; onSubnegotiation() takes rates off the front as answers
    // come in.
    requestedBauds_.push_back(settings.baudRate);
    // Four bytes, highest first: 115200 is 0x0001C200 and goes out as 00 01 C2 00.
    sendCommand(kSetBaudRate, {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                               static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)});
    sendCommand(kSetDataSize, {static_cast<std::uint8_t>(settings.dataBits)});
    sendCommand(kSetParity, {ParityCode(settings.parity)});
    sendCommand(kSetStopSize, {static_cast<std::uint8_t>(settings.stopBits)});
    // Hardware flow wins when both kinds are set.
    sendCommand(kSetControl, {settings.hardwareFlow ? kHardwareFlow : settings.softwareFlow ? kSoftwareFlow : kNoFlow});
    return true;
}

void Rfc2217Line::sendAll(const std::uint8_t* data, std::size_t count) {
    ensureOpen();
    Deadline deadline = writeDeadline();
    // The earlier of the two limits counts. Without a write time-out, the negotiation's end is the
    // only one.
    if (negotiationEnd_ && (!deadline || *negotiationEnd_ < *deadline)) deadline = negotiationEnd_;
    while (count > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise SIGPIPE
        // could end the process.
        const ssize_t n = ::send(socket_, data, count, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN) {
                waitForRoom(socket_, *stop_, deadline);
                continue;
            }
            if (errno == EINTR) continue;
            brokenConnection(errno);
        }
        // send() may take only part of the bytes; the loop goes on with the rest under the same
        // deadline.
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

void Rfc2217Line::sendOption(std::uint8_t verb, std::uint8_t option) {
    const std::uint8_t bytes[] = {IAC, verb, option};
    sendAll(bytes, sizeof bytes);
}

// Frames a value as IAC SB 44 command value IAC SE: 8 data bits become FF FA 2C 02 08 FF F0. A
// value byte of 0xFF is doubled, since the server would otherwise read it as the start of a
// command.
void Rfc2217Line::sendCommand(std::uint8_t command, const std::vector<std::uint8_t>& value) {
    std::vector<std::uint8_t> bytes = {IAC, SB, kComPort, command};
    for (std::uint8_t byte : value) {
        bytes.push_back(byte);
        if (byte == IAC) bytes.push_back(IAC);
    }
    bytes.insert(bytes.end(), {IAC, SE});
    sendAll(bytes.data(), bytes.size());
}

bool Rfc2217Line::pump(int timeoutMs) {
    ensureOpen();
    // On a stop the wait does not end as a time-out but in the stop's exception.
    if (WaitForFd(socket_, POLLIN, *stop_, timeoutMs) == WaitResult::TimedOut) return false;
    return receive();
}

bool Rfc2217Line::receive() {
    std::uint8_t chunk[16384];
    // MSG_DONTWAIT keeps this from blocking even when openOver() was given a blocking socket.
    const ssize_t n = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return false;
        brokenConnection(errno);
    }
    if (n == 0) connectionLost("the server closed the connection", ECONNRESET);
    // The chunk may be nothing but Telnet commands, so a true result does not promise data in rx_.
    parse(chunk, static_cast<std::size_t>(n));
    return true;
}

// Nothing is waited for, so a stop does not end it, as with a tty.
void Rfc2217Line::pumpAvailable() {
    ensureOpen();
    while (receive()) {
    }
}

void Rfc2217Line::parse(const std::uint8_t* bytes, std::size_t count) {
    // Bytes already read are dropped only here, when all are read or more than 65536 have piled
    // up; moving the rest forward on every read would cost more.
    if (rxHead_ > 0 && (rxHead_ == rx_.size() || rxHead_ > 65536)) {
        rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(rxHead_));
        rxHead_ = 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        // state_, verb_ and sub_ outlive the call, because a command may be split between two
        // chunks at any byte.
        switch (state_) {
            case State::Data:
                if (byte == IAC)
                    state_ = State::Iac;
                else
                    rx_.push_back(byte);
                break;
            case State::Iac:
                state_ = State::Data;
                if (byte == IAC)
                    rx_.push_back(IAC);
                else if (byte == SB) {
                    sub_.clear();
                    state_ = State::Sub;
                } else if (byte >= WILL) {
                    // Only 0xFB to 0xFE get here, the four option verbs: 0xFF and 0xFA were taken
                    // above. The option number is the next byte.
                    verb_ = byte;
                    state_ = State::Verb;
                }  // other Telnet commands carry nothing for a serial line
                break;
            case State::Verb:
                state_ = State::Data;
                onNegotiation(verb_, byte);
                break;
            case State::Sub:
                if (byte == IAC)
                    state_ = State::SubIac;
                else if (sub_.size() < kMaxSubnegotiation)
                    sub_.push_back(byte);
                break;
            case State::SubIac:
                if (byte == IAC) {
                    sub_.push_back(IAC);
                    state_ = State::Sub;
                } else {
                    // IAC SE ends it; any other command ends it too, broken.
                    state_ = State::Data;
                    onSubnegotiation();
                }
                break;
        }
    }
}

// Answers a request only when it changes the option's state, and refuses an
// unsupported option once, so that negotiation never loops.
void Rfc2217Line::onNegotiation(std::uint8_t verb, std::uint8_t option) {
    // We offered this option, so DO accepts it and DONT refuses it. A WILL is taken as acceptance
    // too, while a WONT decides nothing, and a DONT after acceptance does not count as a refusal.
    if (option == kComPort) {
        if (verb == DO || verb == WILL)
            comPortAccepted_ = true;
        else if (verb == DONT && !comPortAccepted_)
            comPortRefused_ = true;
    }
    // DO and DONT speak of our side and so use local_; WILL and WONT speak of the server's and use
    // remote_. The last arguments are the answers that fit.
    switch (verb) {
        case DO: return onRequest(local_, refusedLocal_, option, WILL, WONT);
        case WILL: return onRequest(remote_, refusedRemote_, option, DO, DONT);
        case DONT: return onRefusal(local_, option, WONT);
        case WONT: return onRefusal(remote_, option, DONT);
    }
}

void Rfc2217Line::onRequest(bool (&enabled)[256], bool (&refused)[256], std::uint8_t option, std::uint8_t yes,
                            std::uint8_t no) {
    if (Supported(option)) {
        if (!enabled[option]) {
            enabled[option] = true;
            sendOption(yes, option);
        }
    } else if (!refused[option]) {
        // Remembered so that a server asking again for option 1, say, gets a single WONT and then
        // silence.
        refused[option] = true;
        sendOption(no, option);
    }
}

// An option that is already off gets no answer, which also ends the exchange when both sides
// switch it off.
void Rfc2217Line::onRefusal(bool (&enabled)[256], std::uint8_t option, std::uint8_t no) {
    if (!enabled[option]) return;
    enabled[option] = false;
    sendOption(no, option);
}

void Rfc2217Line::onSubnegotiation() {
    // sub_ holds the option, then the command, then the value from index 2 on; the size tests
    // below guard those reads.
    if (sub_.size() < 2 || sub_[0] != kComPort) return;
    const std::uint8_t command = sub_[1];
    // Answers carry the command plus 100, so a modem state arrives as 107 and a baud rate as 101.
    if (command == kServerOffset + kNotifyModemState && sub_.size() >= 3) {
        modem_ = ModemStatus{(sub_[2] & kModemCts) != 0, (sub_[2] & kModemDsr) != 0};
        // Counts every notification, even one that repeats the same line states, so a waiter wakes
        // for each.
        ++modemNotifications_;
    } else if (command == kServerOffset + kSetBaudRate && sub_.size() >= 6) {
        if (requestedBauds_.empty()) return;
        // An answer does not say which request it belongs to, so the oldest one is taken. A
        // different rate is only logged, since apply() returned long before.
        const int requested = requestedBauds_.front();
        requestedBauds_.pop_front();
        const int rate = (sub_[2] << 24) | (sub_[3] << 16) | (sub_[4] << 8) | sub_[5];
        if (rate != requested)
            DebugOutput(url_ + ": the server runs at " + std::to_string(rate) + " bit/s instead of " +
                        std::to_string(requested));
    }
}

std::size_t Rfc2217Line::readSome(std::uint8_t* buffer, std::size_t count, int timeoutMs) {
    ensureOpen();
    // Bytes already buffered are handed out at once, without a look at the socket.
    if (buffered() == 0) {
        const auto deadline = DeadlineIn(std::max(timeoutMs, 0));
        while (buffered() == 0) {
            const int left = timeoutMs < 0 ? -1 : MillisecondsLeft(deadline);
            // A pump that brought only Telnet commands starts another round; 0 is returned only
            // when nothing came and the time is up.
            if (!pump(left) && left >= 0 && MillisecondsLeft(deadline) == 0) return 0;
        }
    }
    const std::size_t n = std::min(count, buffered());
    std::memcpy(buffer, rx_.data() + rxHead_, n);
    // Only the read position moves; parse() frees the space later.
    rxHead_ += n;
    return n;
}

void Rfc2217Line::write(const std::uint8_t* data, std::size_t count) {
    tx_.clear();
    // Leaves room for some doubled bytes: 6400 bytes reserve 6508. Data with more 0xFF in it
    // simply makes the vector grow.
    tx_.reserve(count + count / 64 + 8);
    for (std::size_t i = 0; i < count; ++i) {
        tx_.push_back(data[i]);
        if (data[i] == IAC) tx_.push_back(IAC);
    }
    sendAll(tx_.data(), tx_.size());
}

// Every write is handed to the socket before it returns; the line time
// itself is the server's.
void Rfc2217Line::drain() { ensureOpen(); }

// The system's own count for the socket would include Telnet commands, so what has arrived is
// parsed first and only data is counted.
std::size_t Rfc2217Line::inputLength() {
    pumpAvailable();
    return buffered();
}

void Rfc2217Line::purge(bool input, bool output) {
    if (socket_ < 0 || (!input && !output)) return;
    // 1 clears the input, 2 the output and 3 both. The command goes first, so that the server is
    // told before our own buffer is emptied.
    sendCommand(kPurgeData, {static_cast<std::uint8_t>((input ? 1 : 0) | (output ? 2 : 0))});
    if (input) {
        pumpAvailable();
        // Only data is thrown away. The parser's state stays, because the last chunk may have
        // ended inside a command whose rest is still to come.
        rx_.clear();
        rxHead_ = 0;
    }
}

void Rfc2217Line::setRts(bool on) { sendCommand(kSetControl, {on ? kRtsOn : kRtsOff}); }
void Rfc2217Line::setDtr(bool on) { sendCommand(kSetControl, {on ? kDtrOn : kDtrOff}); }
void Rfc2217Line::setBreak(bool on) { sendCommand(kSetControl, {on ? kBreakOn : kBreakOff}); }

// The protocol has no way to make the server act as if XON/XOFF came from
// the device; the host sends nothing but frames anyway.
void Rfc2217Line::setXonState(bool) { ensureOpen(); }

// The last state the server reported, after taking in what has already arrived; the server is not
// asked.
std::optional<ModemStatus> Rfc2217Line::modemStatus() {
    pumpAvailable();
    return modem_;
}

// Data that arrives during the wait stays in rx_ for readSome(). A time-out of zero or less
// returns at once.
void Rfc2217Line::waitModemChange(int timeoutMs) {
    const unsigned seen = modemNotifications_;
    const auto deadline = DeadlineIn(timeoutMs);
    while (modemNotifications_ == seen && MillisecondsLeft(deadline) > 0) pump(MillisecondsLeft(deadline));
}

}  // namespace ostrel
