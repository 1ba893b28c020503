// A personality is what a simulated module runs: a boot ROM, the RAM
// downloader, a modem... It sees the serial line through ModuleLine and
// reacts to what the host does on it. Everything runs on the simulator's one
// thread, so a personality needs no locks; it must never block: to wait, it
// asks for a wake-up with wakeAt() and returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/Clock.h"
#include "sim/core/FaultRules.h"
#include "sim/core/ModuleConfig.h"
#include "sim/core/ModuleModel.h"
#include "sim/rfc2217/SerialLineState.h"

namespace ostrel::sim {

// The module's side of the serial line, as a personality uses it.
class ModuleLine {
public:
    virtual ~ModuleLine() = default;

    // Bytes towards the host. They pass the line faults and, with line-rate
    // emulation, leave at the host's baud rate; modem-line changes made after
    // them reach the host after them.
    virtual void send(const std::uint8_t* bytes, std::size_t count) = 0;
    void send(const Bytes& bytes) { send(bytes.data(), bytes.size()); }
    void send(std::uint8_t byte) { send(&byte, 1); }

    // Modem lines the module drives; a change is notified to the host at once.
    virtual void setCts(bool on) = 0;
    virtual void setDsr(bool on) = 0;
    virtual void setCd(bool on) = 0;
    virtual void setRi(bool on) = 0;
    virtual bool cts() const = 0;

    // Lines and format the host set.
    virtual bool rts() const = 0;
    virtual bool dtr() const = 0;
    virtual bool breakOn() const = 0;
    virtual const LineFormat& hostFormat() const = 0;
    virtual bool connected() const = 0;

    // The module's own UART format. Data passes only while the host's format
    // matches it (a mismatch loses the bytes, as on a real line); a baud rate
    // of 0 accepts any format. Checked when a byte is sent or delivered.
    virtual void setUartFormat(const LineFormat& format) = 0;
    virtual const LineFormat& uartFormat() const = 0;

    // Drops what the host sent that has not been delivered yet.
    virtual void discardInput() = 0;

    virtual TimePoint now() const = 0;
    // One wake-up per module: the latest call wins; timer() runs once the
    // time has passed. cancelWake() forgets it.
    virtual void wakeAt(TimePoint when) = 0;
    virtual void cancelWake() = 0;

    // Replaces the personality once the current call has returned.
    virtual void switchTo(const std::string& personality) = 0;
    // The module stops answering: nothing is sent and no line changes.
    virtual void goDead() = 0;
    // The host ended its job with the module's final reset (sent once the
    // reset's answer is on its way): with --swap the module leaves the line.
    virtual void finalReset() {}

    virtual ModuleModel& model() = 0;
    virtual const ModuleConfig& config() const = 0;
    virtual FaultSet& faults() = 0;
    // A diagnostic line on stderr when --trace is given.
    virtual void trace(const std::string& line) = 0;

    // For the session report: the module spent this long on its own work
    // (programming, erasing) before answering...
    virtual void worked(Clock::duration) {}
    // ...the line stayed quiet this long before the module lowered CTS for
    // a handshake (its quiet timer, which the host's handshake waits for)...
    virtual void waitedQuietly(Clock::duration) {}
    // ...and whether it now takes a stream of data frames.
    virtual void streaming(bool) {}
};

class Personality {
public:
    virtual ~Personality() = default;

    // The personality has just been put in charge of the module.
    virtual void started() {}
    virtual void connected() {}
    virtual void disconnected() {}
    virtual void received(const std::uint8_t* bytes, std::size_t count) = 0;
    virtual void lineFormatChanged(const LineFormat& /*format*/) {}
    // Called for every request of the host, also one that changes nothing.
    virtual void rtsSet(bool /*on*/) {}
    virtual void dtrSet(bool /*on*/) {}
    virtual void breakSet(bool /*on*/) {}
    // The host purged the bytes it had sent that were not yet delivered.
    virtual void inputPurged() {}
    // The time given to wakeAt() has passed.
    virtual void timer() {}
};

}  // namespace ostrel::sim
