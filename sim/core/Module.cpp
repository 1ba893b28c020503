#include "sim/core/Module.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim {
namespace {

// The longest run of the host's bytes that reaches the module at once.
constexpr Clock::duration kReceiveCoalescing = std::chrono::milliseconds(1);

}  // namespace

Module::Module(ModuleConfig config, std::uint32_t seed, bool trace)
    : model_(config),
      faults_(config.faults, seed + static_cast<std::uint32_t>(config.index), config.corruptLowestBit),
      trace_(trace) {
    powerOn();
}

// The personality goes first because it was created with this module, and the queues and report it
// may use are later members that would otherwise be destroyed before it.
Module::~Module() {
    if (clientFd_ >= 0) endSession();
    personality_.reset();
    if (clientFd_ >= 0) ::close(clientFd_);
    if (listenFd_ >= 0) ::close(listenFd_);
}

bool Module::listen(std::string& error) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(config().port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 4) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(config().port) + ": " + std::strerror(errno);
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    return true;
}

void Module::acceptClient() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (clientFd_ >= 0 && clientGone()) disconnect();
    if (clientFd_ >= 0) {
        // A serial port has one user at a time.
        trace("refused a second client");
        ::close(fd);
        return;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    clientFd_ = fd;
    socketOut_.clear();
    rxQueue_.clear();
    txQueue_.clear();
    adapterQueue_.clear();
    report_.begin(SimClock::now());
    streaming_ = false;
    hostFormat_ = LineFormat{};
    rts_ = dtr_ = break_ = false;
    // While the module is gone the client sees its lines low; the gap
    // counts from this connection, so each client sees the departure.
    if (absent()) {
        arrival_ = SimClock::now() + Milliseconds(*config().swapGapMs);
    } else {
        powerOn();
    }
    notifiedLines_ = modemLines_;
    server_ = std::make_unique<ComPortServer>(static_cast<SerialDevice&>(*this), socketOut_,
                                              "ostrel-sim module " + std::to_string(config().index));
    if (config().silentModemLines) server_->silenceModemState();
    trace("client connected");
    if (absent()) return;
    personality_->connected();
    applySwitch();
}

// The previous client may have closed its end without the loop having
// seen it yet: a new client must then not be turned away.
bool Module::clientGone() const {
    std::uint8_t byte;
    // Peeking leaves the byte for readClient(). Unread data hides a close behind it, so such a
    // client still counts as present.
    const ssize_t n = ::recv(clientFd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void Module::disconnect() {
    endSession();
    ::close(clientFd_);
    clientFd_ = -1;
    server_.reset();
    socketOut_.clear();
    rxQueue_.clear();
    txQueue_.clear();
    adapterQueue_.clear();
    delivered_.clear();
    rts_ = dtr_ = break_ = false;
    trace("client disconnected");
    if (absent()) return;
    personality_->disconnected();
    applySwitch();
}

void Module::readClient() {
    std::uint8_t buffer[65536];
    const ssize_t n = ::recv(clientFd_, buffer, sizeof buffer, 0);
    if (n > 0) {
        server_->received(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        disconnect();
    }
}

void Module::writeClient() {
    if (!wantsWrite()) return;
    const ssize_t n = ::send(clientFd_, socketOut_.data(), socketOut_.size(), MSG_NOSIGNAL);
    if (n > 0) {
        // send() may take only a part: of 100 bytes with 60 taken, 40 stay, and wantsWrite() makes
        // the loop wait for POLLOUT.
        socketOut_.erase(socketOut_.begin(), socketOut_.begin() + n);
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        disconnect();
    }
}

void Module::service(TimePoint now) {
    // How late the last byte of each burst is released is what delays the
    // other side; the bytes before it are delivered together with it anyway.
    rxQueue_.release(now, [this, now](std::uint8_t b, TimePoint due) {
        if (rxQueue_.empty()) report_.late(now - due);
        deliverByte(b);
    });
    flushDelivered();
    txQueue_.release(now, [this, now](std::uint8_t b, TimePoint due) {
        if (txQueue_.empty()) report_.late(now - due);
        toAdapter(b, now);
    });
    adapterQueue_.release(now, [this, now](std::uint8_t b, TimePoint) { toHost(b, now); });
    if (wake_ && *wake_ <= now) {
        wake_.reset();
        if (!absent()) personality_->timer();
        applySwitch();
    }
    if (arrival_ && *arrival_ <= now) arrive();
}

std::optional<TimePoint> Module::nextDeadline() const {
    std::optional<TimePoint> next = wake_;
    for (const auto& due :
         {rxQueue_.nextDue(kReceiveCoalescing), txQueue_.nextDue(), adapterQueue_.nextDue(), arrival_}) {
        if (due && (!next || *due < *next)) next = due;
    }
    return next;
}

// Appends the session's line to the report file, when there is one.
void Module::endSession() {
    if (!report_.active()) return;
    const std::string line = report_.end(config().index, SimClock::now()) + "\n";
    if (config().reportFile.empty()) return;
    // Append mode keeps the lines of earlier sessions and of modules that share the file.
    if (std::FILE* file = std::fopen(config().reportFile.c_str(), "a")) {
        std::fputs(line.c_str(), file);
        std::fclose(file);
    } else {
        std::fprintf(stderr, "ostrel-sim: cannot append to %s: %s\n", config().reportFile.c_str(),
                     std::strerror(errno));
    }
}

void Module::trace(const std::string& line) {
    if (trace_) std::fprintf(stderr, "ostrel-sim: module %d: %s\n", config().index, line.c_str());
}

// Lasts for the life of the module, also across clients, as nothing sets dead_ back. It can run
// inside release(), which has already taken out its item and checks for an empty queue again.
void Module::goDead() {
    trace("stops answering");
    dead_ = true;
    rxQueue_.clear();
    txQueue_.clear();
    adapterQueue_.clear();
    delivered_.clear();
    wake_.reset();
}

// What a module does when its power comes on: the configured personality
// starts afresh and nothing of an earlier session is left but what the
// module keeps in its memory (flash, extension media, EEPROM parameters).
// A module that had stopped answering answers again; the fault rules and
// their counts go on, as they describe the line and the test.
void Module::powerOn() {
    dead_ = false;
    mismatchReported_ = false;
    wake_.reset();
    pendingSwitch_.clear();
    uartFormat_ = LineFormat{};
    modemLines_ = config().noDsr ? modem::CTS : modem::DSR | modem::CTS;
    model_.setProgramStopBits(stopsize::ONE);
    startPersonality(config().personality);
    applySwitch();
}

// The host's job ended with the final reset: with --swap the module is
// taken off the line at once (its reply still reaches the host, its lines
// drop after it) and its files are written under its number.
void Module::finalReset() {
    if (config().swapGapMs && !silent()) leave();
}

void Module::leave() {
    trace("module " + std::to_string(model_.serial()) + " leaves");
    modemLines_ = 0;
    notifyModemLines(0);
    arrival_ = SimClock::now() + Milliseconds(*config().swapGapMs);
    wake_.reset();
    pendingSwitch_.clear();
    delivered_.clear();
    rxQueue_.discardBytes();
    if (config().outputDirectory.empty()) return;
    std::string error;
    if (!model_.writeFiles(config().outputDirectory, swapStem(), error)) {
        std::fprintf(stderr, "ostrel-sim: %s\n", error.c_str());
    }
}

// A fresh module of the same options, its flash erased, powers on in the
// place of the one that left, for the client connected, if any.
void Module::arrive() {
    arrival_.reset();
    model_ = ModuleModel(config(), model_.serial() + 1);
    trace("module " + std::to_string(model_.serial()) + " arrives");
    powerOn();
    if (!server_) return;
    notifyModemLines(modemLines_);
    personality_->connected();
    applySwitch();
}

std::string Module::swapStem() const {
    return "module" + std::to_string(config().index) + "-" + std::to_string(model_.serial() - 1);
}

bool Module::writeFiles(const std::string& directory, std::string& error) const {
    const std::string stem = "module" + std::to_string(config().index);
    if (!model_.writeFiles(directory, stem, error)) return false;
    return !config().swapGapMs || model_.writeFiles(directory, swapStem(), error);
}

void Module::startPersonality(const std::string& name) {
    const PersonalityInfo* info = PersonalityRegistry::instance().find(name);
    if (info == nullptr) {
        trace("unknown personality " + name);
        return;
    }
    // A wake-up the old personality asked for must not reach the new one. An unknown name returns
    // earlier and leaves the old one running.
    wake_.reset();
    personality_ = info->create(*this);
    trace("runs " + name);
    personality_->started();
}

void Module::applySwitch() {
    while (!pendingSwitch_.empty()) {
        std::string name;
        // Emptied before the start, so that started() can itself ask for another switch, which the
        // loop then carries out.
        name.swap(pendingSwitch_);
        startPersonality(name);
    }
}

// A baud rate of 0 on either side matches everything; otherwise the whole format must agree, not
// just the speed.
bool Module::formatsMatch() const {
    return uartFormat_.baudRate == 0 || hostFormat_.baudRate == 0 || hostFormat_ == uartFormat_;
}

// A character's time on a real line at the host's format; what the pacing
// waits only with --line-rate.
Clock::duration Module::lineCharacterTime() const {
    if (hostFormat_.baudRate == 0) return Clock::duration::zero();
    const auto nanoseconds = 1'000'000'000ull * hostFormat_.bitsPerCharacter() / hostFormat_.baudRate;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanoseconds));
}

Clock::duration Module::characterTime() const {
    return config().lineRate ? lineCharacterTime() : Clock::duration::zero();
}

// Host to module.

void Module::hostData(const std::uint8_t* bytes, std::size_t count) {
    const auto characterTime = this->characterTime();
    const TimePoint now = SimClock::now();
    report_.fromHost(now, count, streaming_);
    report_.onLine(lineCharacterTime() * count);
    if (characterTime == Clock::duration::zero() && rxQueue_.empty()) {
        for (std::size_t i = 0; i < count; ++i) deliverByte(bytes[i]);
        flushDelivered();
        return;
    }
    for (std::size_t i = 0; i < count; ++i) rxQueue_.pushByte(bytes[i], now, characterTime);
}

void Module::deliverByte(std::uint8_t byte) {
    if (silent()) return;
    ++rxCount_;
    if (faults_.hits("dead", "byte", rxCount_)) {
        goDead();
        return;
    }
    if (faults_.hits("drop-rx", "byte", rxCount_)) return;
    if (faults_.hits("corrupt-rx", "byte", rxCount_)) byte = faults_.corrupt(byte);
    if (!formatsMatch()) {
        if (!mismatchReported_) {
            trace("bytes lost: the host's line format differs from the module's (" +
                  std::to_string(hostFormat_.baudRate) + " against " + std::to_string(uartFormat_.baudRate) +
                  " bit/s)");
        }
        mismatchReported_ = true;
        return;
    }
    mismatchReported_ = false;
    delivered_.push_back(byte);
}

void Module::flushDelivered() {
    if (delivered_.empty() || silent()) {
        delivered_.clear();
        return;
    }
    Bytes bytes;
    bytes.swap(delivered_);
    personality_->received(bytes.data(), bytes.size());
    applySwitch();
}

void Module::hostEvent(LineQueue::Event event) {
    auto run = [this, event = std::move(event)] {
        // Bytes released before the event are still in delivered_; the personality must see them
        // before, say, RTS changes.
        flushDelivered();
        event();
        applySwitch();
    };
    if (rxQueue_.empty()) {
        run();
    } else {
        rxQueue_.pushEvent(std::move(run), SimClock::now());
    }
}

void Module::lineFormatChanged(const LineFormat& format) {
    hostEvent([this, format] {
        hostFormat_ = format;
        if (!absent()) personality_->lineFormatChanged(format);
    });
}

void Module::setRts(bool on) {
    hostEvent([this, on] {
        rts_ = on;
        if (!silent()) personality_->rtsSet(on);
    });
}

void Module::setDtr(bool on) {
    hostEvent([this, on] {
        dtr_ = on;
        if (!silent()) personality_->dtrSet(on);
    });
}

void Module::setBreak(bool on) {
    hostEvent([this, on] {
        break_ = on;
        if (!silent()) personality_->breakSet(on);
    });
}

// A host's write returns once its bytes have left the host (it drains), so
// a purge of the data towards the module finds them already on the line:
// paced bytes still reach the module, as a line's bits cannot be recalled.
// Only what the module has received and not yet acted on is forgotten.
void Module::purge(bool toDevice, bool fromDevice) {
    if (toDevice) {
        flushDelivered();
        if (!silent()) personality_->inputPurged();
        applySwitch();
    }
    if (fromDevice) {
        txQueue_.discardBytes();
        adapterQueue_.discardBytes();
    }
}

// Module to host.

void Module::send(const std::uint8_t* bytes, std::size_t count) {
    if (silent() || !server_) return;
    const auto characterTime = this->characterTime();
    const TimePoint now = SimClock::now();
    report_.onLine(lineCharacterTime() * count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t byte = bytes[i];
        ++txCount_;
        if (faults_.hits("drop-tx", "byte", txCount_)) continue;
        if (faults_.hits("corrupt-tx", "byte", txCount_)) byte = faults_.corrupt(byte);
        if (!formatsMatch()) continue;
        if (characterTime == Clock::duration::zero() && txQueue_.empty()) {
            toAdapter(byte, now);
        } else {
            txQueue_.pushByte(byte, now, characterTime);
        }
    }
}

void Module::setModemLine(std::uint8_t line, bool on) {
    if (silent()) return;
    std::uint8_t lines = on ? (modemLines_ | line) : (modemLines_ & ~line);
    if (config().noDsr) lines &= ~modem::DSR;
    if (lines == modemLines_) return;
    modemLines_ = lines;
    notifyModemLines(lines);
}

// After what the module sent before the change, and through the adapter.
void Module::notifyModemLines(std::uint8_t lines) {
    auto notify = [this, lines] {
        throughAdapter([this, lines] {
            const std::uint8_t previous = notifiedLines_;
            notifiedLines_ = lines;
            if (server_) server_->modemLinesChanged(previous, lines);
        });
    };
    if (txQueue_.empty()) {
        notify();
    } else {
        txQueue_.pushEvent(notify, SimClock::now());
    }
}

}  // namespace ostrel::sim

namespace ostrel::sim {

void Module::toAdapter(std::uint8_t byte, TimePoint now) {
    if (config().adapterLatencyMs == 0 && adapterQueue_.empty()) {
        toHost(byte, now);
    } else {
        adapterQueue_.pushByte(byte, nextAdapterTick(now), Clock::duration::zero());
    }
}

void Module::throughAdapter(LineQueue::Event event) {
    if (config().adapterLatencyMs == 0 && adapterQueue_.empty()) {
        event();
    } else {
        adapterQueue_.pushEvent(std::move(event), nextAdapterTick(SimClock::now()));
    }
}

// Ticks count from the clock's epoch, so every byte held within one tick
// leaves together, as an adapter's latency timer sends its buffer.
TimePoint Module::nextAdapterTick(TimePoint now) const {
    const Clock::duration tick = std::chrono::milliseconds(config().adapterLatencyMs);
    // Zero must leave here, before the division below.
    if (tick == Clock::duration::zero()) return now;
    const auto since = now.time_since_epoch();
    // Rounds up to a multiple of the tick: with 16 ms, 35 ms becomes 48, while 32 stays 32 because
    // one clock unit is taken off first.
    return TimePoint((since + tick - Clock::duration(1)) / tick * tick);
}

void Module::toHost(std::uint8_t byte, TimePoint now) {
    if (!server_) return;
    server_->sendData(&byte, 1);
    report_.toHost(now);
}

}  // namespace ostrel::sim
