// A module whose boot ROM is awake: it plays its family's boot protocol on
// the line, checks the program the host installs against the programs
// expected, and hands the module over to that program: the downloader (or
// uploader) personality, at 115200 bit/s, or a RAM application that it
// reports running.
//
// Each client connection is a fresh power-on. Bytes of a packet that stay
// incomplete while the line is quiet for a moment are dropped, so that the
// ROM meets the host's next try at a packet boundary.
#pragma once

#include <array>
#include <vector>

#include "sim/boot/BootRom.h"

namespace ostrel::sim::boot {

class BootRomPersonality final : public Personality, private BootRom {
public:
    explicit BootRomPersonality(ModuleLine& line);

    void started() override { powerOn(); }
    void connected() override { powerOn(); }
    void disconnected() override;
    void received(const std::uint8_t* bytes, std::size_t count) override;
    void lineFormatChanged(const LineFormat& format) override;
    void rtsSet(bool on) override;
    void breakSet(bool on) override;
    void timer() override;

private:
    // BootRom
    ModuleLine& line() override { return line_; }
    const BootSettings& settings() const override { return settings_; }
    bool answer(AnswerKind kind, const Bytes& normal, const Bytes& refusal, std::function<void()> then) override;
    void setUart(std::uint32_t baudRate, std::uint8_t parity, std::uint8_t stopBits) override;
    void after(Milliseconds delay, std::function<void()> action) override;
    std::uint32_t ramSize(Placement placement) const override;
    bool isExpectedProgram(const Bytes& image, std::size_t granularity) const override;
    bool isFirstStage(const Bytes& image, std::size_t granularity) const override;
    void continueWith(std::unique_ptr<BootProtocol> next) override { next_ = std::move(next); }
    void startProgram(const Bytes& image, std::size_t granularity, Placement placement) override;
    void halt(const std::string& why) override;
    void log(const std::string& line) override;

    void powerOn();
    void stop();
    void takeOverNext();
    void schedule();
    const RomFault* faultFor(AnswerKind kind, std::uint64_t index) const;
    bool patchable() const;

    struct Pending {
        TimePoint due;
        unsigned generation;
        std::function<void()> action;
    };

    ModuleLine& line_;
    BootSettings settings_;
    std::unique_ptr<BootProtocol> protocol_, next_;
    std::deque<std::uint8_t> input_;
    TimePoint lastInput_{};
    std::vector<Pending> pending_;
    unsigned generation_ = 0;  // of the protocol in charge; older timers lapse
    std::array<std::uint64_t, 3> answers_{};
};

}  // namespace ostrel::sim::boot
