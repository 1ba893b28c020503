#include "classic/engine/CClassicPort.h"

#include <poll.h>

#include <algorithm>

#include "classic/engine/ClassicWire.h"
#include "core/Exceptions.h"

namespace ostrel::classic {
namespace {

using wire::ACK;
using wire::NAK;
constexpr std::uint8_t HANDSHAKE_CALL = 0x5A;
constexpr std::uint8_t HANDSHAKE_ANSWER = 0xA5;

LineSettings EightNoneOne(int rate) {
    LineSettings settings;
    settings.baudRate = rate;
    return settings;
}

}  // namespace

CClassicPort::CClassicPort(std::unique_ptr<SerialLine> line, const StopEvent& stop, const ClassicTimings& timings)
    : line_(std::move(line)), stop_(stop), timings_(timings) {}

CClassicPort::~CClassicPort() { close(); }

void CClassicPort::failed(const std::string& what) {
    // Once the job is stopped, a failing line is no news, and an earlier error text is kept.
    if (!stopped()) lastError_ = what;
}

bool CClassicPort::open(int rate) {
    try {
        if (!line_->open(stop_)) return lastError_ = line_->lastError(), false;
        if (!line_->apply(EightNoneOne(rate))) {
            lastError_ = line_->lastError();
            line_->close();
            return false;
        }
        // Recorded only after the line has accepted it, since write() computes its sending times
        // from rate_.
        rate_ = rate;
        line_->setRts(false);
        line_->setDtr(false);
        // The one place where output is purged as well: nothing of this job has been written yet.
        line_->purge(true, true);
        return true;
    } catch (const cvBaseException&) {
        failed("the line failed while it was being opened");
        line_->close();
        return false;
    }
}

// What was written still reaches the module: a purge of the output here
// would drop the last bytes of a job (the end of a RAM load).
void CClassicPort::close() {
    // Makes a second close harmless: the job closes the port itself and the destructor calls this
    // again.
    if (!line_->isOpen()) return;
    try {
        // Skipped after a stop, so that an abort does not wait for queued bytes.
        if (!stopped()) line_->drain();
        line_->purge(true, false);
    } catch (const cvBaseException&) {
    }
    line_->close();
}

// Draining empties the host's queue, but bytes may still be under way behind it, so the rest of
// the computed sending time is waited out too. A stop cuts the wait short.
void CClassicPort::letWrittenBytesLeave() {
    flush();
    const int left = remaining(sentBy_);
    if (left > 0) pause(left);
}

bool CClassicPort::setRate(int rate) {
    if (rate <= 0) return false;
    letWrittenBytesLeave();
    try {
        // On failure rate_ keeps the old value, so the sending times still match the last rate
        // that was accepted.
        if (line_->apply(EightNoneOne(rate))) return rate_ = rate, true;
        lastError_ = line_->lastError();
    } catch (const cvBaseException&) {
        failed("the line failed while its rate was being set");
    }
    return false;
}

void CClassicPort::purge() {
    try {
        line_->purge(true, false);
    } catch (const cvBaseException&) {
    }
}

void CClassicPort::flush() {
    try {
        line_->drain();
    } catch (const cvBaseException&) {
    }
}

bool CClassicPort::write(std::span<const std::uint8_t> bytes) {
    if (stopped()) return false;
    try {
        line_->write(bytes.data(), bytes.size());
        if (onWritten_) onWritten_(bytes.size());
        if (rate_ > 0) {
            // Ten bits a byte, in microseconds: 240 bytes at 2400 baud take 240 * 10,000,000 /
            // 2400 = 1,000,000, one second.
            const auto onTheLine = std::chrono::microseconds(bytes.size() * 10'000'000 / static_cast<unsigned>(rate_));
            // A write made while earlier bytes are still leaving is added after them; on an idle
            // line it counts from now. Two such 240-byte writes in a row end two seconds after the
            // first.
            sentBy_ = std::max(sentBy_, std::chrono::steady_clock::now()) +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(onTheLine);
        }
        return true;
    } catch (const cvBaseException&) {
        failed("writing to the line failed");
        return false;
    }
}

std::size_t CClassicPort::readAvailable(std::uint8_t* buffer, std::size_t count) {
    if (stopped() || count == 0) return 0;
    try {
        return line_->readSome(buffer, count, 0);
    } catch (const cvBaseException&) {
        failed("reading from the line failed");
        return 0;
    }
}

int CClassicPort::remaining(std::chrono::steady_clock::time_point deadline) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

std::size_t CClassicPort::readExact(std::uint8_t* buffer, std::size_t count, int totalMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    std::size_t got = 0;
    try {
        while (got < count && !stopped()) {
            // Each read gets only what is left of the total: with 100 ms in all and a first piece
            // after 60, the rest has 40. Bytes received before a timeout, a stop or a failure
            // still count in the result.
            const std::size_t n = line_->readSome(buffer + got, count - got, remaining(deadline));
            if (n == 0) break;
            got += n;
        }
    } catch (const cvBaseException&) {
        failed("reading from the line failed");
    }
    return got;
}

std::optional<std::uint8_t> CClassicPort::readByte(int timeoutMs) {
    std::uint8_t byte = 0;
    if (readExact(&byte, 1, timeoutMs) == 1) return byte;
    return std::nullopt;
}

bool CClassicPort::waitFor(std::uint8_t byte, int timeoutMs) {
    // Set once, so unwanted bytes do not restart the wait. Past the deadline the loop goes on only
    // while bytes are already at hand.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!stopped()) {
        const auto got = readByte(remaining(deadline));
        if (!got) return false;
        if (*got == byte) return true;
    }
    return false;
}

bool CClassicPort::pause(int ms) {
    if (ms > 0 && timings_.pauses && !stopped()) {
        try {
            WaitForFd(stop_.fd(), POLLIN, stop_, ms);
        } catch (const cvBaseException&) {
        }
    }
    return !stopped();
}

std::optional<ModemStatus> CClassicPort::modemStatus() {
    try {
        return line_->modemStatus();
    } catch (const cvBaseException&) {
        failed("the modem lines could not be read");
        return std::nullopt;
    }
}

void CClassicPort::setRts(bool on) {
    try {
        line_->setRts(on);
    } catch (const cvBaseException&) {
        failed("RTS could not be set");
    }
}

bool CClassicPort::handshake() {
    for (int attempt = 0; attempt < timings_.handshakeAttempts; ++attempt) {
        if (stopped()) return false;
        if (handshakeAttempt()) return true;
    }
    return false;
}

bool CClassicPort::handshakeAttempt() {
    // Only one byte is read as the answer, so a leftover from an earlier attempt would be taken
    // for it.
    purge();
    if (!writeByte(HANDSHAKE_CALL)) return false;
    const auto answer = readByte(timings_.handshakeAnswer);
    // An empty optional also compares unequal, so silence and a wrong byte both end the attempt.
    if (answer != HANDSHAKE_ANSWER) return false;
    if (!writeByte(ACK)) return false;
    const auto confirm = readByte(timings_.handshakeConfirm);
    if (confirm == ACK) return true;
    // NAK answers a wrong confirmation; after silence nothing is sent.
    if (confirm) writeByte(NAK);
    return false;
}

bool CClassicPort::waitForCts(bool on, int periods, int period) {
    for (int i = 0; i <= periods; ++i) {
        const auto status = modemStatus();
        if (!status) return false;
        if (status->cts == on) return true;
        // Leaves before a wait that no look would follow: with 3 periods the line is read four
        // times, with three waits between.
        if (i == periods) break;
        try {
            line_->waitModemChange(period);
        } catch (const cvBaseException&) {
            return false;
        }
    }
    return false;
}

bool CClassicPort::resynchroniseLine() {
    purge();
    if (!pause(1)) return false;
    if (!waitForCts(true, timings_.ctsOnPeriods, timings_.ctsOnPeriod)) return false;
    setRts(true);
    const bool dropped = pause(timings_.rtsHold) && waitForCts(false, timings_.ctsOffPeriods, timings_.ctsOffPeriod);
    setRts(false);
    return dropped;
}

}  // namespace ostrel::classic
