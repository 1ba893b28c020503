// One serial line as the port sees it: a local tty (TtyLine) or a COM port
// on a terminal server reached over the network (Rfc2217Line). Nothing above
// cvSerialPort knows which one it talks to.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "serial/StopEvent.h"

namespace ostrel {

enum class Parity { None, Even, Odd };

struct LineSettings {
    int baudRate = 115200;
    int dataBits = 8;  // 5..8
    Parity parity = Parity::None;
    int stopBits = 1;  // 1 or 2
    bool hardwareFlow = false;
    bool softwareFlow = false;
    // With software flow off: leave XON/XOFF as the driver had them (true)
    // or switch them off in both directions (false).
    bool keepDriverXonXoff = true;
};

struct ModemStatus {
    bool cts = false;
    bool dsr = false;
    bool operator==(const ModemStatus&) const = default;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // False when the line cannot be opened; lastError() says why in words
    // that name the device. Nothing is left open after a failure.
    virtual bool open(const StopEvent& stop) = 0;
    // Gives back what open found (tty settings) and releases everything.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    const std::string& lastError() const { return lastError_; }
    // The errno value behind the last failure, 0 when it had none.
    int lastErrorCode() const { return lastErrorCode_; }

    // Becomes readable when data may have arrived, for callers that wait on
    // it beside descriptors of their own; -1 while closed. Bytes the line
    // already holds are counted by inputLength().
    virtual int descriptor() const = 0;

    // False when the line refuses the settings (lastError says why).
    virtual bool apply(const LineSettings& settings) = 0;

    // Reads what is there, waiting at most timeoutMs (negative: no limit)
    // for the first byte; 0 only when the whole time-out passed without
    // one. A stop raises
    // cvStopException, an I/O failure cvPortUnexpectedException.
    virtual std::size_t readSome(std::uint8_t* buffer, std::size_t count, int timeoutMs) = 0;
    // Writes every byte (a stop ends the wait for room). A write that is not
    // done within the write time-out raises cvPortTimeoutException.
    virtual void write(const std::uint8_t* data, std::size_t count) = 0;
    // The time-out of each later write in ms; negative (the default): none.
    void setWriteTimeout(int ms) { writeTimeoutMs_ = ms; }
    // A line whose driver batches received bytes on a timer (a USB serial
    // adapter) asks for the driver's low-latency mode at open unless told
    // to leave the driver alone. Lines without such a timer ignore it.
    void askLowLatency(bool ask) { askLowLatency_ = ask; }
    // Returns when everything written has left the host.
    virtual void drain() = 0;
    virtual std::size_t inputLength() = 0;
    virtual void purge(bool input, bool output) = 0;

    virtual void setRts(bool on) = 0;
    virtual void setDtr(bool on) = 0;
    virtual void setBreak(bool on) = 0;
    // Acts as if XON (true) or XOFF (false) was received.
    virtual void setXonState(bool on) = 0;
    // The modem inputs, or nothing when the line has no modem lines.
    virtual std::optional<ModemStatus> modemStatus() = 0;
    // Waits at most timeoutMs for a change of the modem inputs; returns early
    // on a change. A stop raises cvStopException.
    virtual void waitModemChange(int timeoutMs) = 0;

    // Put before the device in messages that must name the port too
    // ("COM3: "), when the port is not named by its device.
    void setMessagePrefix(std::string prefix) { messagePrefix_ = std::move(prefix); }

protected:
    bool fail(std::string reason, int code = 0) {
        lastError_ = std::move(reason);
        lastErrorCode_ = code;
        return false;
    }
    // Records the errno of a broken line and raises cvPortUnexpectedException.
    [[noreturn]] void broken(int code);

    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    // When a write that starts now must be done; nothing without a time-out.
    Deadline writeDeadline() const;
    // Waits until fd takes more bytes; cvPortTimeoutException once the
    // deadline has passed, cvStopException on a stop.
    static void waitForRoom(int fd, const StopEvent& stop, const Deadline& deadline);

    std::string lastError_;
    std::string messagePrefix_;
    int lastErrorCode_ = 0;
    int writeTimeoutMs_ = -1;
    bool askLowLatency_ = true;
};

}  // namespace ostrel
