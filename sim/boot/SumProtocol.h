// The boot ROM of family 10, at 2400 bit/s with CTS following RTS. Packets
// are a type byte and its bytes closed by the sum check pair; each is
// answered with one byte:
//   0x02 FF FF FF FF   wake-up call, answered NAK
//   0x02 code 0 0 0    speed (code 0 = 2400 ... 8 = 460800), ACK then switch
//   0x01 lo hi 0 0     size of the data packets that follow
//   0x16 data          a packet of the first stage
//   0x04 adler32 (LE)  end of the first stage, which then runs and speaks
//                      the newer block protocol to load the program into
//                      external RAM
#pragma once

#include "sim/boot/BootRom.h"

namespace ostrel::sim::boot {

class SumProtocol final : public BootProtocol {
public:
    explicit SumProtocol(BootRom& rom) : rom_(rom) {}

    void begin() override;
    void received(std::deque<std::uint8_t>& input) override;
    void rtsSet(bool on) override;

private:
    enum class State { Asleep, Awake, Loading, Done };

    void packet(const Bytes& bytes);
    void command(std::uint8_t type, std::uint32_t value);
    void endOfStage(std::uint32_t checksum);

    BootRom& rom_;
    State state_ = State::Asleep;
    std::size_t packetSize_ = 0;
    Bytes stage_;
};

}  // namespace ostrel::sim::boot
