#include "sim/downloader/Transmitter.h"

namespace ostrel::sim::downloader {

void Transmitter::bytes(Bytes bytes) { queue_.push_back({Item::Kind::Raw, std::move(bytes)}); }

void Transmitter::value32(std::uint32_t value) {
    Bytes b;
    appendBig32(b, value);
    bytes(std::move(b));
}

void Transmitter::frame(Bytes payload) { queue_.push_back({Item::Kind::Frame, encodeFrame(payload)}); }

void Transmitter::busy(unsigned count, Milliseconds interval) {
    // A count of 0 must not be queued: pump() decrements before it compares, and the unsigned
    // count would wrap.
    if (count == 0) return;
    Item item{Item::Kind::Busy, {}};
    item.count = count;
    item.interval = interval;
    queue_.push_back(std::move(item));
}

void Transmitter::action(std::function<void()> run) {
    Item item{Item::Kind::Action, {}};
    item.run = std::move(run);
    queue_.push_back(std::move(item));
}

void Transmitter::rateChange(std::uint32_t rate) {
    action([this, rate] {
        // The format is read when the action runs, so other changes made to it in the meantime are
        // kept.
        LineFormat format = line_.uartFormat();
        format.baudRate = rate;
        line_.setUartFormat(format);
    });
}

bool Transmitter::awaitingAnswer() const { return !queue_.empty() && queue_.front().kind == Item::Kind::Frame; }

std::optional<TimePoint> Transmitter::nextDue() const {
    // The pause has a due time only once pump() has reached it and started its clock.
    if (!queue_.empty() && queue_.front().kind == Item::Kind::Busy && queue_.front().sent) {
        return queue_.front().due;
    }
    return std::nullopt;
}

void Transmitter::sendFrame(Item& item) {
    Bytes wire = item.bytes;
    ++framesSent_;
    FaultSet& faults = line_.faults();
    if (faults.hits("corrupt-tx", "frame", framesSent_)) wire[wire.size() / 2] = faults.corrupt(wire[wire.size() / 2]);
    if (faults.hits("drop-tx", "frame", framesSent_)) wire.pop_back();
    line_.send(wire);
    item.sent = true;
    lastSent_ = line_.now();
}

void Transmitter::pump() {
    while (!queue_.empty()) {
        Item& item = queue_.front();
        switch (item.kind) {
            case Item::Kind::Raw:
                line_.send(item.bytes);
                lastSent_ = line_.now();
                queue_.pop_front();
                break;
            case Item::Kind::Frame:
                if (!item.sent) sendFrame(item);
                return;
            case Item::Kind::Busy: {
                const TimePoint now = line_.now();
                if (!item.sent) {
                    item.sent = true;
                    item.due = now + item.interval;
                }
                if (now < item.due) return;
                line_.worked(item.interval);
                line_.send(answer::BUSY);
                lastSent_ = now;
                if (--item.count == 0) {
                    queue_.pop_front();
                } else {
                    item.due = now + item.interval;
                }
                break;
            }
            case Item::Kind::Action: {
                auto run = std::move(item.run);
                queue_.pop_front();
                run();
                break;
            }
        }
    }
}

void Transmitter::acknowledged() {
    // An answer that arrives with no frame at the front is ignored.
    if (awaitingAnswer()) queue_.pop_front();
}

void Transmitter::repeatFrame() {
    if (awaitingAnswer()) queue_.front().sent = false;
}

}  // namespace ostrel::sim::downloader

namespace ostrel::sim::downloader {

void Transmitter::reply(const Reply& reply, Milliseconds busyInterval) {
    using Kind = ReplyPart::Kind;
    bool acceptancePhase = true;
    for (const auto& part : reply.parts) {
        if (acceptancePhase && part.kind != Kind::Message && part.kind != Kind::Raw) {
            acceptancePhase = false;
            if (reply.accepted()) {
                byte(answer::ACCEPTED);
                value32(reply.countedSteps());
            }
        }
        switch (part.kind) {
            case Kind::Message:
                byte(answer::MESSAGE);
                if (!acceptancePhase) value32(part.value);
                frame(part.bytes);
                break;
            case Kind::Error:
                byte(answer::ERROR);
                value32(part.value);
                break;
            case Kind::Failed: byte(answer::FAILED); break;
            case Kind::Full: byte(answer::FULL); break;
            case Kind::CantDo: byte(answer::CANT_DO); break;
            case Kind::Complete: byte(answer::COMPLETE); break;
            case Kind::Raw: bytes(part.bytes); break;
            case Kind::PlainStep:
                byte(answer::ACCEPTED);
                value32(part.value);
                busy(part.busy, busyInterval);
                for (const auto& note : part.notes) {
                    byte(answer::MESSAGE);
                    value32(0);
                    frame(Bytes(note.begin(), note.end()));
                }
                byte(answer::STEP_DONE);
                break;
            case Kind::DataStep:
                byte(answer::DATA_STEP);
                value32(part.value);
                frame(part.bytes);
                break;
            case Kind::MessageStep:
                byte(answer::MESSAGE);
                value32(part.value);
                frame(part.bytes);
                break;
        }
        if (!reply.accepted() && !acceptancePhase) return;  // nothing follows a refusal
    }
    if (acceptancePhase) {
        // A reply of messages only (or nothing) is still an accepted command.
        byte(answer::ACCEPTED);
        value32(reply.countedSteps());
    }
}

}  // namespace ostrel::sim::downloader
