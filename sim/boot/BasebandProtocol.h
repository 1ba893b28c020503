// The baseband loader of families 4 and 5, at 115200 bit/s with even parity.
// Until the host calls it with "D" it announces itself with 0x81 bytes; it
// echoes the "D", takes 0x54 0x00 ("O"), and then obeys one-letter commands
// with little-endian values, each answered "O" (0x4F): R set speed, S set
// the address register, L load words at that address, D describe, Q query
// (16 bytes back), J jump (no answer).
//
// Memory: an internal RAM, an external RAM usable once its controller got
// the words 1 (family 4) or 4 (family 5), 0x805, 0x805, 0, and the
// controller itself. A load outside
// them, or past the end of a RAM, is refused; a jump starts the program
// loaded at the base of a RAM.
#pragma once

#include "sim/boot/BootRom.h"

namespace ostrel::sim::boot {

class BasebandProtocol final : public BootProtocol {
public:
    BasebandProtocol(BootRom& rom, int family);

    void begin() override;
    void received(std::deque<std::uint8_t>& input) override;

private:
    enum class State { Announcing, Echoed, Commands, Done };

    struct Ram {
        Placement placement;
        std::uint32_t base;
        std::uint32_t size;
        bool usable;
        Bytes image;
    };

    void announce();
    void call();
    bool command(std::deque<std::uint8_t>& input);
    void setSpeed(std::uint8_t code);
    void load(const Bytes& data);
    void describe(const Bytes& packet);
    void jump();
    Ram* ramAt(std::uint32_t address, std::size_t count);

    BootRom& rom_;
    State state_ = State::Announcing;
    std::uint32_t controller_;
    Bytes controllerSetup_;
    Ram internal_, external_;
    std::uint32_t address_ = 0;
    Bytes record_;
};

}  // namespace ostrel::sim::boot
