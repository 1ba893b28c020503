// What the boot protocols of a simulated ROM share, and the interface each
// protocol implements. A protocol reads complete packets from the bytes the
// host sent and answers them; the ROM around it applies the faults, keeps
// time, models the RAM and starts the program that arrives.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "sim/boot/BootSettings.h"
#include "sim/core/Personality.h"

namespace ostrel::sim::boot {

inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;

class BootProtocol;

class BootRom {
public:
    virtual ~BootRom() = default;

    virtual ModuleLine& line() = 0;
    virtual const BootSettings& settings() const = 0;

    // Sends an answer of this kind, unless a fault hits it: "mute" (and a
    // ROM that never wakes) sends nothing and "refuse" sends the refusal,
    // both returning false so that the protocol ignores what it was sent;
    // "late" sends the answer and runs `then` after the delay. Otherwise the
    // answer goes at once, then `then` runs, and the result is true.
    virtual bool answer(AnswerKind kind, const Bytes& normal, const Bytes& refusal,
                        std::function<void()> then = {}) = 0;
    // The ROM's UART: 8 data bits at this rate, parity and stop bits.
    virtual void setUart(std::uint32_t baudRate, std::uint8_t parity = parity::NONE,
                         std::uint8_t stopBits = stopsize::ONE) = 0;
    // Runs the action after the delay, unless the protocol has been replaced.
    virtual void after(Milliseconds delay, std::function<void()> action) = 0;

    virtual std::uint32_t ramSize(Placement placement) const = 0;
    // Whether the image is an expected program rather than something else
    // (a first stage), with the transfer's padding granularity.
    virtual bool isExpectedProgram(const Bytes& image, std::size_t granularity) const = 0;
    virtual bool isFirstStage(const Bytes& image, std::size_t granularity) const = 0;

    // What was loaded runs as the next protocol (a first stage or loader);
    // it takes over once the current call has returned.
    virtual void continueWith(std::unique_ptr<BootProtocol> next) = 0;
    // The program in RAM starts: the downloader or uploader it is takes the
    // line over, a RAM application is reported running, and an unexpected
    // program leaves the module silent.
    virtual void startProgram(const Bytes& image, std::size_t granularity, Placement placement) = 0;
    // The ROM gives up and stops answering.
    virtual void halt(const std::string& why) = 0;
    // A line in the module's command log and in the trace.
    virtual void log(const std::string& line) = 0;
};

class BootProtocol {
public:
    virtual ~BootProtocol() = default;
    virtual void begin() {}
    // Takes every complete packet from the front of the input; an
    // incomplete one stays (the ROM drops it when the line goes quiet).
    virtual void received(std::deque<std::uint8_t>& input) = 0;
    virtual void lineFormatChanged() {}
    virtual void rtsSet(bool /*on*/) {}
    virtual void breakSet(bool /*on*/) {}
};

// The protocol of a family's ROM as it wakes.
std::unique_ptr<BootProtocol> makeRomProtocol(BootRom& rom, int family);

// Copies and removes count bytes from the front of the input.
inline Bytes take(std::deque<std::uint8_t>& input, std::size_t count) {
    Bytes bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
    return bytes;
}

}  // namespace ostrel::sim::boot
