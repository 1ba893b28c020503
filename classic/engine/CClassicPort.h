// The classic job's serial port: one SerialLine (tty or RFC 2217) with the
// line primitives of the classic wire, its CTS/RTS resynchronisation and
// its handshake. Every wait ends at once when the job's stop event is
// signalled; a stopped or failed line reads as "nothing came".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "classic/engine/ClassicTimings.h"
#include "serial/SerialLine.h"
#include "serial/StopEvent.h"

namespace ostrel::classic {

using Bytes = std::vector<std::uint8_t>;

class CClassicPort {
public:
    CClassicPort(std::unique_ptr<SerialLine> line, const StopEvent& stop, const ClassicTimings& timings);
    ~CClassicPort();
    CClassicPort(const CClassicPort&) = delete;
    CClassicPort& operator=(const CClassicPort&) = delete;

    // Opens the line at the rate, 8N1, without flow control, RTS and DTR
    // off, both queues purged. False with lastError() set otherwise.
    bool open(int rate);
    void close();
    const std::string& lastError() const { return lastError_; }

    // Rate, 8 data bits, no parity, one stop bit. What was written leaves
    // the line at the old rate first.
    bool setRate(int rate);
    // Drops what has arrived. What the host wrote is never dropped: over a
    // network line it may still be on its way, and the module must see it
    // (the end of a RAM load is followed at once by a handshake's purge).
    void purge();
    // Returns when every written byte has left the host.
    void flush();
    bool write(std::span<const std::uint8_t> bytes);
    // Told the number of bytes of every successful write (the rate shown
    // while a job runs is measured from it).
    void onWritten(std::function<void(std::size_t)> counter) { onWritten_ = std::move(counter); }
    bool writeByte(std::uint8_t byte) { return write(std::span(&byte, 1)); }

    // What has arrived, up to count bytes, without waiting.
    std::size_t readAvailable(std::uint8_t* buffer, std::size_t count);
    std::optional<std::uint8_t> readByte(int timeoutMs);
    // Waits for one given byte; every other byte is dropped.
    bool waitFor(std::uint8_t byte, int timeoutMs);
    // Reads up to count bytes within a total time; returns how many came.
    std::size_t readExact(std::uint8_t* buffer, std::size_t count, int totalMs);

    // Sleeps, or less when the job is stopped; false once stopped.
    bool pause(int ms);
    bool stopped() const { return stop_.signalled(); }

    std::optional<ModemStatus> modemStatus();
    void setRts(bool on);

    // 0x5A → 0xA5, 0x06 → 0x06, up to the configured number of attempts.
    bool handshake();
    // Purge, wait for CTS on, raise RTS, wait for CTS off, lower RTS.
    bool resynchroniseLine();
    // The line resynchronisation followed by a handshake.
    bool resynchronise() { return resynchroniseLine() && handshake(); }

private:
    bool handshakeAttempt();
    bool waitForCts(bool on, int periods, int period);
    int remaining(std::chrono::steady_clock::time_point deadline) const;
    void failed(const std::string& what);
    // Waits until the bytes written so far have had the time to leave the
    // line at its rate (10 bits a byte): a rate change under bytes still on
    // their way would spoil them.
    void letWrittenBytesLeave();

    std::unique_ptr<SerialLine> line_;
    const StopEvent& stop_;
    std::function<void(std::size_t)> onWritten_;
    const ClassicTimings& timings_;
    std::string lastError_;
    int rate_ = 0;
    std::chrono::steady_clock::time_point sentBy_{};
};

}  // namespace ostrel::classic
