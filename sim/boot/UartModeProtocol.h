// The UART download mode of families 11 and 12, at 115200 bit/s. Commands
// are 32-bit little-endian words; each is acknowledged (0x06) when taken and
// again when executed, after its parameters if it has any:
//   1 GETINFO    reply: 16-bit value (1)
//   4 STARTDWL   the chip then asks for the host's loader itself
//   5 SENDWORDS  32 bytes: up to 8 words of the loader
// The chip asks with 0x81, a word count and 8; after the words of a request
// it sends 0x06 and asks again, until it has the whole loader: then 0xF0 and
// the loader runs the newer block protocol into internal RAM, or 0xF1 when
// the loader is not what it expects. A break resets its command reader.
#pragma once

#include "sim/boot/BootRom.h"

namespace ostrel::sim::boot {

class UartModeProtocol final : public BootProtocol {
public:
    explicit UartModeProtocol(BootRom& rom) : rom_(rom) {}

    void begin() override;
    void received(std::deque<std::uint8_t>& input) override;
    void breakSet(bool on) override;

private:
    enum class State { Idle, Transfer, Done };

    void command(std::uint32_t word);
    void words(const Bytes& parameters);
    void nextRequest();
    void loaderComplete();

    BootRom& rom_;
    State state_ = State::Idle;
    bool awaitingWords_ = false;
    std::uint32_t requestLeft_ = 0;
    Bytes loader_;
};

}  // namespace ostrel::sim::boot
