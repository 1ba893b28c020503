// The line the uploader's block sender talks through. Every 'R' block that
// passes gets the header number the host expects (the count of headers sent,
// repeats and copies included) and meets the fault rules that count upload
// blocks:
//   corrupt-tx@block  one data byte flipped, the check pair kept: the host
//                     asks for the block again with 0x45
//   drop-tx@block     the block's last byte lost: the host times out on it
//   dead@block        the module stops answering instead of sending it
//   repeat-tx@block   once the host has acknowledged the block, a copy goes
//                     again under the same number, as after a lost
//                     acknowledgement: the host must take it as old
// Size announcements ('T') pass unchanged.
#pragma once

#include "sim/core/Personality.h"

namespace ostrel::sim::upload {

class BlockLine final : public ModuleLine {
public:
    explicit BlockLine(ModuleLine& line) : line_(line) {}

    // A new region: numbering and block count start again.
    void restart();
    void send(const std::uint8_t* bytes, std::size_t count) override;

    // The host's answer to a block whose copy is due: an ACK sends the copy
    // (true: the answer is used up); anything else cancels the copy.
    bool copyAfter(std::uint8_t answer);

    void setCts(bool on) override { line_.setCts(on); }
    void setDsr(bool on) override { line_.setDsr(on); }
    void setCd(bool on) override { line_.setCd(on); }
    void setRi(bool on) override { line_.setRi(on); }
    bool cts() const override { return line_.cts(); }
    bool rts() const override { return line_.rts(); }
    bool dtr() const override { return line_.dtr(); }
    bool breakOn() const override { return line_.breakOn(); }
    const LineFormat& hostFormat() const override { return line_.hostFormat(); }
    bool connected() const override { return line_.connected(); }
    void setUartFormat(const LineFormat& format) override { line_.setUartFormat(format); }
    const LineFormat& uartFormat() const override { return line_.uartFormat(); }
    void discardInput() override { line_.discardInput(); }
    TimePoint now() const override { return line_.now(); }
    void wakeAt(TimePoint when) override { line_.wakeAt(when); }
    void cancelWake() override { line_.cancelWake(); }
    void switchTo(const std::string& personality) override { line_.switchTo(personality); }
    void goDead() override { line_.goDead(); }
    ModuleModel& model() override { return line_.model(); }
    const ModuleConfig& config() const override { return line_.config(); }
    FaultSet& faults() override { return line_.faults(); }
    void trace(const std::string& text) override { line_.trace(text); }

private:
    ModuleLine& line_;
    std::uint64_t blocks_ = 0;  // blocks the sender handed over, for the fault rules
    std::uint8_t headers_ = 0;  // headers that went out, as the host counts them
    Bytes copy_;                // a block to send again once it is acknowledged
};

}  // namespace ostrel::sim::upload
