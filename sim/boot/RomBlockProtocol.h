// The boot ROM of families 1, 3, 7 and 8, and the loaders of families 2, 10,
// 11 and 12 that speak its block protocol once they run.
//
// Asleep, the ROM listens at its wake-up speed for "(" and answers NAK; the
// host's burst of calls is answered once. Awake, it takes one speed packet
// (count, 0x53, rate code, [0x43, variant], XOR check), answers ACK at the
// old speed and switches. Then program blocks (count 1..32, bytes, XOR check)
// are acknowledged one by one and placed in RAM; the empty block 0x00 0x00
// starts the program, without an answer.
#pragma once

#include <optional>

#include "sim/boot/BootRom.h"

namespace ostrel::sim::boot {

enum class RomVariant {
    Older,  // family 7: 4-byte speed packets, at most 115200 bit/s
    Newer,  // family 8 (and 1): 6-byte packets marked 0x43 0x01
    Birch,  // family 3: 6-byte packets marked 0x43 0x02
};

class RomBlockProtocol final : public BootProtocol {
public:
    // With a wake-up speed the ROM starts asleep; without one it is a loader
    // that already runs at the line's speed.
    RomBlockProtocol(BootRom& rom, RomVariant variant, Placement placement, std::optional<std::uint32_t> wakeSpeed);

    void begin() override;
    void received(std::deque<std::uint8_t>& input) override;

private:
    enum class State { Asleep, Awake, Loading, Done };

    void wakeCall();
    void speedPacket(const Bytes& packet);
    std::optional<std::uint32_t> requestedSpeed(const Bytes& packet) const;
    void block(const Bytes& packet);

    BootRom& rom_;
    RomVariant variant_;
    Placement placement_;
    std::optional<std::uint32_t> wakeSpeed_;
    State state_;
    std::optional<TimePoint> lastCall_;
    Bytes image_;
};

}  // namespace ostrel::sim::boot
