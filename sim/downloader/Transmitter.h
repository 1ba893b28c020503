// What the downloader sends, in order: answer bytes, 32-bit values, frames
// that wait for the host's ACK (and go again after a NAK or a lost answer,
// once the host has resynchronised), "still working" answers spaced in time,
// and actions that must wait for what was queued before them.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "sim/core/Personality.h"
#include "sim/downloader/Reply.h"
#include "sim/downloader/Wire.h"

namespace ostrel::sim::downloader {

class Transmitter {
public:
    explicit Transmitter(ModuleLine& line) : line_(line) {}

    void bytes(Bytes bytes);
    void byte(std::uint8_t b) { bytes(Bytes{b}); }
    void value32(std::uint32_t value);
    void frame(Bytes payload);
    // count "still working" answers, the first one interval after the
    // previous item, the next ones interval apart.
    void busy(unsigned count, Milliseconds interval);
    void action(std::function<void()> run);
    // The module's UART moves to the rate once what was queued before it has
    // gone (an answer leaves at the old rate).
    void rateChange(std::uint32_t rate);
    // Every part of a reply, "still working" answers busyInterval apart.
    void reply(const Reply& reply, Milliseconds busyInterval);

    // Sends what it can; stops at a frame waiting for its answer or at a
    // pause. Call again after an answer, a resynchronisation or a wake-up.
    void pump();

    bool idle() const { return queue_.empty(); }
    bool awaitingAnswer() const;
    TimePoint lastSent() const { return lastSent_; }
    std::optional<TimePoint> nextDue() const;

    // The host's answer to the frame in flight.
    void acknowledged();
    // The frame in flight goes again with the next pump().
    void repeatFrame();

    void clear() { queue_.clear(); }

private:
    struct Item {
        enum class Kind { Raw, Frame, Busy, Action };
        Kind kind = Kind::Raw;
        Bytes bytes = {};
        unsigned count = 0;
        Milliseconds interval{0};
        std::function<void()> run = {};
        bool sent = false;
        TimePoint due{};
    };

    void sendFrame(Item& item);

    ModuleLine& line_;
    std::deque<Item> queue_;
    TimePoint lastSent_{};
    std::uint64_t framesSent_ = 0;
};

}  // namespace ostrel::sim::downloader
