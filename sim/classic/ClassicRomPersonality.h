// The boot ROM of a classic module (--classic-cpu). Hornbeam and Spruce wake
// on the boot frame 0x28 0x02 0x53 code check at 2400 bit/s, answer ACK and
// switch to the coded speed, where packets (count 1..32, bytes, XOR check),
// each acknowledged, fill the RAM; 0x00 0x00 starts the program. Linden wakes
// on an ASCII speed digit ('0' + code, at most '7') at 2400 bit/s, switches,
// sends NAK once the host follows and takes the program by XMODEM (132-byte
// blocks, 8-bit sum, EOT). The program that arrived is compared with the
// expected ones; a downloader hands the module to the classic RAM
// downloader, which starts at 2400 bit/s.
//
// Each client connection is a power-on. An incomplete packet is dropped
// after 50 ms of quiet, so that the host's next try meets a packet boundary.
#pragma once

#include <deque>

#include "sim/classic/ClassicSettings.h"
#include "sim/core/Personality.h"

namespace ostrel::sim::classic {

class ClassicRomPersonality final : public Personality {
public:
    explicit ClassicRomPersonality(ModuleLine& line);

    void started() override { powerOn(); }
    void connected() override { powerOn(); }
    void received(const std::uint8_t* bytes, std::size_t count) override;
    void lineFormatChanged(const LineFormat& format) override;
    void timer() override;

private:
    enum class State { Asleep, Packets, XmodemWaiting, Xmodem, Done };

    void powerOn();
    void process();
    bool asleep();
    bool bootFrame();
    bool speedDigit();
    bool packet();
    bool xmodem();
    void xmodemBlock(const Bytes& block);
    void sendNakWhenHostFollows();
    // Applies the faults of the message; false when it must not be answered.
    bool answer(MessageKind kind, std::uint8_t normal, std::uint8_t refusal);
    bool fitsRam(std::size_t more);
    void startProgram(std::size_t granularity);
    void log(const std::string& text);

    ModuleLine& line_;
    ClassicSettings settings_;
    State state_ = State::Asleep;
    bool wokenByFf_ = false;
    bool nakPending_ = false;
    std::uint8_t nextBlock_ = 1;
    std::deque<std::uint8_t> input_;
    TimePoint lastInput_{};
    Bytes image_;
};

}  // namespace ostrel::sim::classic
