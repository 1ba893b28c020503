// One direction of a serial line with line-rate emulation: bytes leave one
// character time after another at the host's baud rate, and line events
// (modem-line or control changes) keep their place among the bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "sim/core/Clock.h"

namespace ostrel::sim {

class LineQueue {
public:
    using Event = std::function<void()>;

    bool empty() const { return items_.empty(); }

    // A byte that takes characterTime on the wire after what is queued.
    void pushByte(std::uint8_t byte, TimePoint now, Clock::duration characterTime) {
        lastDue_ = std::max(now, lastDue_) + characterTime;
        items_.push_back({lastDue_, byte, {}});
    }

    // An event due as soon as the bytes before it have left.
    void pushEvent(Event event, TimePoint now) {
        lastDue_ = std::max(now, lastDue_);
        items_.push_back({lastDue_, 0, std::move(event)});
    }

    // Hands every item due by now, in order, to onByte (with its due time)
    // or runs its event.
    template <typename OnByte>
    void release(TimePoint now, OnByte onByte) {
        while (!items_.empty() && items_.front().due <= now) {
            Item item = std::move(items_.front());
            items_.pop_front();
            if (item.event) {
                item.event();
            } else {
                onByte(item.byte, item.due);
            }
        }
    }

    // When release() has something to do. With a coalescing span, a run of
    // bytes is released at once when its last byte is due (at most the span
    // after the first), as a UART's receive FIFO hands on what it holds: one
    // wake-up per burst instead of one per character, each on time.
    std::optional<TimePoint> nextDue(Clock::duration coalesce = Clock::duration::zero()) const {
        if (items_.empty()) return std::nullopt;
        const Item& first = items_.front();
        if (first.event || coalesce == Clock::duration::zero()) return first.due;
        return std::min(items_.back().due, first.due + coalesce);
    }

    // Forgets the bytes not yet released; events stay.
    void discardBytes() {
        std::erase_if(items_, [](const Item& item) { return !item.event; });
    }

    void clear() { items_.clear(); }

private:
    struct Item {
        TimePoint due;
        std::uint8_t byte;
        Event event;
    };
    std::deque<Item> items_;
    TimePoint lastDue_{};
};

}  // namespace ostrel::sim
