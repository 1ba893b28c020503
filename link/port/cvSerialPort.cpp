#include "link/port/cvSerialPort.h"

#include <algorithm>
#include <chrono>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "serial/SerialLineFactory.h"
#include "settings/PortMap.h"

namespace ostrel {
namespace {

bool ValidBaud(int rate) { return rate > 0; }
bool ValidDataBits(int bits) { return bits >= 0 && bits <= 3; }
bool ValidParity(int parity) { return parity >= 0 && parity <= 2; }
bool ValidStopBits(int bits) { return bits == 0 || bits == 1; }
bool ValidFlag(int flag) { return flag == 0 || flag == 1; }
bool ValidTimeout(int ms) { return ms >= -1; }

constexpr int kCtsSliceMs = 100;

using Clock = std::chrono::steady_clock;

}  // namespace

cvSerialPort::cvSerialPort(const std::string& portName, int baudRate, int dataBits, int parity, int stopBits,
                           int readIntervalTimeout, int hardwareFlow, int softwareFlow, int writeTimeout)
    : portName_(portName),
      baudRate_(baudRate),
      dataBits_(dataBits),
      parity_(parity),
      stopBits_(stopBits),
      readIntervalTimeout_(readIntervalTimeout),
      hardwareFlow_(hardwareFlow),
      softwareFlow_(softwareFlow),
      writeTimeout_(writeTimeout) {
    if (!ValidBaud(baudRate) || !ValidDataBits(dataBits) || !ValidParity(parity) || !ValidStopBits(stopBits) ||
        !ValidTimeout(readIntervalTimeout) || !ValidFlag(hardwareFlow) || !ValidFlag(softwareFlow) ||
        !ValidTimeout(writeTimeout))
        throw cvPortUnavailableException();
    device_ = PortMap::forModule().resolve(portName);
    line_ = MakeSerialLine(device_);
    line_->setMessagePrefix(where());
}

cvSerialPort::cvSerialPort(std::unique_ptr<SerialLine> line, const std::string& portName, int baudRate, int dataBits,
                           int parity, int stopBits)
    : portName_(portName),
      device_(portName),
      line_(std::move(line)),
      baudRate_(baudRate),
      dataBits_(dataBits),
      parity_(parity),
      stopBits_(stopBits) {
    if (!line_ || !ValidBaud(baudRate) || !ValidDataBits(dataBits) || !ValidParity(parity) || !ValidStopBits(stopBits))
        throw cvPortUnavailableException();
}

cvSerialPort::~cvSerialPort() { close(); }

bool cvSerialPort::open() {
    if (open_) return true;
    // The line receives the event that requestStop() signals.
    if (!line_->open(stop_)) {
        lastError_ = where() + line_->lastError();
        return false;
    }
    try {
        applyLine();
    } catch (const cvPortException&) {
        // The line is already open when its settings are refused, so it is closed again before
        // reporting failure.
        line_->close();
        return false;
    }
    // Discards bytes left from before this session, so the first read does not take them for an
    // answer.
    line_->purge(true, true);
    line_->setRts(true);
    // Set last, because requireOpen() lets calls through on this flag alone.
    open_ = true;
    return true;
}

// May be called repeatedly or without a successful open; the purge is tried only on an open port,
// and its failure does not keep the line from closing.
void cvSerialPort::close() {
    if (open_) {
        try {
            line_->purge(true, true);
        } catch (const cvBaseException&) {
            // The line is going away; nothing to save.
        }
    }
    line_->close();
    open_ = false;
}

// "COM3: " before a text that names the device, unless the port is named
// by its device.
std::string cvSerialPort::where() const { return portName_ == device_ ? std::string() : portName_ + ": "; }

// Translates the stored codes and hands over the complete set each time, even if one value
// changed. With dataBits_ 3, parity_ 0 and stopBits_ 0 the line gets 8 data bits, no parity and 1
// stop bit.
void cvSerialPort::applyLine() {
    LineSettings settings;
    settings.baudRate = baudRate_;
    settings.dataBits = 5 + dataBits_;
    settings.parity = parity_ == 1 ? Parity::Even : parity_ == 2 ? Parity::Odd : Parity::None;
    settings.stopBits = stopBits_ == 1 ? 2 : 1;
    settings.hardwareFlow = hardwareFlow_ != 0;
    settings.softwareFlow = softwareFlow_ != 0;
    if (!line_->apply(settings)) {
        lastError_ = where() + line_->lastError();
        DebugOutput(lastError_);
        throw cvPortUnavailableException();
    }
}

// Stores a new value and applies it; a refused value is put back.
template <typename T>
bool cvSerialPort::change(T& field, T value, bool valid) {
    // An invalid value gives false and changes nothing, while a valid one that the line refuses
    // raises an exception.
    if (!valid) return false;
    const T previous = field;
    field = value;
    // With the line closed the value is only stored; open() applies it.
    if (!line_->isOpen()) return true;
    try {
        applyLine();
    } catch (const cvPortException&) {
        field = previous;
        throw;
    }
    return true;
}

bool cvSerialPort::setBaudRate(int rate) { return change(baudRate_, rate, ValidBaud(rate)); }
bool cvSerialPort::setDataBits(int bits) { return change(dataBits_, bits, ValidDataBits(bits)); }
bool cvSerialPort::setParity(int parity) { return change(parity_, parity, ValidParity(parity)); }
bool cvSerialPort::setStopBits(int bits) { return change(stopBits_, bits, ValidStopBits(bits)); }
bool cvSerialPort::setHardwareFlow(int on) { return change(hardwareFlow_, on, ValidFlag(on)); }
bool cvSerialPort::setSoftwareFlow(int on) { return change(softwareFlow_, on, ValidFlag(on)); }

// Time-outs are kept here and used by read; no driver setting needs them.
bool cvSerialPort::setReadIntervalTimeout(int ms) {
    if (!ValidTimeout(ms)) return false;
    // For read, -1 means take only what has arrived, 0 means no limit between bytes, and a
    // positive value is the longest silence after the first byte.
    readIntervalTimeout_ = ms;
    return true;
}

bool cvSerialPort::setWriteTimeout(int ms) {
    if (!ValidTimeout(ms)) return false;
    writeTimeout_ = ms;
    return true;
}

void cvSerialPort::setLine(int baudRate, int parity, int stopBits) {
    if (!ValidBaud(baudRate) || !ValidParity(parity) || !ValidStopBits(stopBits)) throw cvArgumentException();
    const int saved[] = {baudRate_, parity_, stopBits_};
    baudRate_ = baudRate;
    parity_ = parity;
    stopBits_ = stopBits;
    if (!line_->isOpen()) return;
    try {
        applyLine();
    } catch (const cvPortException&) {
        baudRate_ = saved[0];
        parity_ = saved[1];
        stopBits_ = saved[2];
        throw;
    }
}

SerialLine& cvSerialPort::requireOpen() {
    if (!open_) throw cvPortUnavailableException();
    return *line_;
}

int cvSerialPort::read(std::uint8_t* buffer, int count, int timeoutMs) {
    if (buffer == nullptr) throw cvArgumentException();
    SerialLine& line = requireOpen();
    if (count <= 0) return 0;
    const auto size = static_cast<std::size_t>(count);
    std::size_t got = 0;
    // -1: only what is already there.
    if (readIntervalTimeout_ == -1) {
        while (got < size) {
            const std::size_t n = line.readSome(buffer + got, size - got, 0);
            if (n == 0) break;
            got += n;
            bytesRead_ += n;
        }
        return static_cast<int>(got);
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    while (got < size) {
        int wait = -1;
        if (timeoutMs >= 0) {
            wait = static_cast<int>(
                std::max<long>(0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        }
        const bool interval = got > 0 && readIntervalTimeout_ > 0;
        if (interval && (wait < 0 || wait > readIntervalTimeout_)) wait = readIntervalTimeout_;
        const std::size_t n = line.readSome(buffer + got, size - got, wait);
        // Nothing within the wait: the read interval or the whole time-out passed.
        if (n == 0) {
            if (interval && wait == readIntervalTimeout_) return static_cast<int>(got);
            throw cvPortTimeoutException();
        }
        got += n;
        bytesRead_ += n;
    }
    return static_cast<int>(got);
}

void cvSerialPort::write(const std::uint8_t* data, int count) {
    SerialLine& line = requireOpen();
    if (count <= 0) return;
    if (data == nullptr) throw cvArgumentException();
    line.write(data, static_cast<std::size_t>(count));
    // Counted only after the line has taken the data, so a write that raises an exception adds
    // nothing.
    bytesWritten_ += static_cast<std::uint64_t>(count);
    // Waits for the output to leave, so a speed or modem line change that follows does not hit
    // bytes still queued.
    line.drain();
}

void cvSerialPort::drain() { requireOpen().drain(); }

int cvSerialPort::inputLength() { return static_cast<int>(requireOpen().inputLength()); }

void cvSerialPort::purgeInput() { requireOpen().purge(true, false); }
void cvSerialPort::purgeOutput() { requireOpen().purge(false, true); }
void cvSerialPort::purgeBoth() { requireOpen().purge(true, true); }

// Line errors (parity, framing, overrun) are not kept by the tty driver
// between reads, so there is nothing to clear.
void cvSerialPort::clearErrors() { requireOpen(); }

void cvSerialPort::setRts(bool on) { requireOpen().setRts(on); }
void cvSerialPort::setDtr(bool on) { requireOpen().setDtr(on); }
void cvSerialPort::setXonState(bool on) { requireOpen().setXonState(on); }
void cvSerialPort::setBreak() { requireOpen().setBreak(true); }
void cvSerialPort::clearBreak() { requireOpen().setBreak(false); }

// A line without modem lines reads CTS and DSR as off.
bool cvSerialPort::cts() {
    const auto status = requireOpen().modemStatus();
    return status && status->cts;
}

bool cvSerialPort::dsr() {
    const auto status = requireOpen().modemStatus();
    return status && status->dsr;
}

// Without modem lines a CTS wait can never succeed; it fails at once with
// the time-out that waiting would have given.
ModemStatus cvSerialPort::requireModemLines() {
    if (auto status = requireOpen().modemStatus()) return *status;
    lastError_ = where() + device_ + " has no modem lines (CTS), so the target cannot signal that it is ready";
    DebugOutput(lastError_);
    throw cvPortTimeoutException();
}

// The wait runs in whole 100 ms slices (none below 100 ms). A slice ends
// early when a modem input changes; a change of another input than CTS does
// not shorten the whole wait.
void cvSerialPort::waitWhileCts(bool level, int timeoutMs) {
    // Returns at once if CTS already differs, even with a time-out of 0. A missing modem status
    // raises the time-out here.
    if (requireModemLines().cts != level) return;
    // Integer division drops the remainder: 250 ms gives 2 slices, or 200 ms, and 99 ms gives
    // none, so the loop is skipped. Negative values count as 0.
    const int slices = std::max(timeoutMs, 0) / kCtsSliceMs;
    const auto deadline = Clock::now() + std::chrono::milliseconds(slices * kCtsSliceMs);
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        line_->waitModemChange(static_cast<int>(std::min<long>(kCtsSliceMs, left)));
        // CTS is read again after each slice, so it decides the outcome whatever ended the slice.
        if (cts() != level) return;
    }
    // Tells a requested stop from time running out; the stop wins if both hold.
    if (stop_.signalled()) throw cvStopException();
    throw cvPortTimeoutException();
}

// Each of the two waits gets the full timeoutMs, so the handshake can take about twice that long.
// Failure is reported by an exception; the return value is always true.
bool cvSerialPort::ctsHandshake(int timeoutMs) {
    if (requireModemLines().cts) waitWhileCts(true, timeoutMs);
    setRts(false);
    // Purged while RTS is down and before waiting for CTS to rise, so leftovers of the failed
    // exchange go but bytes sent after the ready signal are kept.
    purgeBoth();
    clearErrors();
    if (!cts()) waitWhileCts(false, timeoutMs);
    setRts(true);
    clearErrors();
    return true;
}

// Only signals the event and touches no other member, so it does not interfere with a thread that
// is using the port.
void cvSerialPort::requestStop() { stop_.signal(); }

}  // namespace ostrel
