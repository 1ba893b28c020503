// The boot ROM of family 2. Asleep at 2400 bit/s it waits for an ASCII rate
// code ("1" 2400 ... "7" 115200), switches to that speed and, once the host
// runs at it too, sends NAK: the XMODEM receiver's start. Blocks of 132
// bytes (0x01, number, 0xFF - number, 128 bytes, 8-bit sum) are acknowledged
// and placed in internal RAM; EOT (0x04) is acknowledged and runs what came:
// the expected program itself, or the host's first stage, which then speaks
// the newer block protocol and loads the program into external RAM.
#pragma once

#include "sim/boot/BootRom.h"

namespace ostrel::sim::boot {

class XmodemProtocol final : public BootProtocol {
public:
    explicit XmodemProtocol(BootRom& rom) : rom_(rom) {}

    void begin() override;
    void received(std::deque<std::uint8_t>& input) override;
    void lineFormatChanged() override { startWhenHostFollows(); }

private:
    enum class State { Asleep, Waiting, Receiving, Done };

    void rateCode(std::uint8_t code);
    void startWhenHostFollows();
    void block(const Bytes& packet);
    void endOfTransfer();

    BootRom& rom_;
    State state_ = State::Asleep;
    bool nakPending_ = false;
    std::uint8_t nextBlock_ = 1;
    Bytes image_;
};

}  // namespace ostrel::sim::boot
