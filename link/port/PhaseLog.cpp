/*
 * Keeps one record per phase, in order, and fills in its duration and byte counts on closing, from
 * the values saved when it opened.
 */
#include "link/port/PhaseLog.h"

namespace ostrel {

void PhaseLog::begin(std::string name, std::string file, std::uint64_t sent, std::uint64_t received) {
    // The open_ test comes first: it guarantees a last record, and after finish() the same name
    // starts a new one.
    if (open_ && records_.back().name == name && records_.back().file == file) return;
    // One clock reading ends the old phase and starts the new, leaving no gap between them.
    const Clock::time_point now = Clock::now();
    if (open_) close(now, sent, received);
    if (records_.empty()) first_ = now;
    records_.push_back({std::move(name), std::move(file), std::chrono::duration<double>(now - first_).count()});
    openedAt_ = now;
    openedSent_ = sent;
    openedReceived_ = received;
    open_ = true;
}

void PhaseLog::finish(std::uint64_t sent, std::uint64_t received) {
    if (open_) close(Clock::now(), sent, received);
}

void PhaseLog::close(Clock::time_point now, std::uint64_t sent, std::uint64_t received) {
    PhaseRecord& phase = records_.back();
    phase.seconds = std::chrono::duration<double>(now - openedAt_).count();
    // The counters are running totals: opened at 100 and closed at 340 gives 240.
    phase.sent = sent - openedSent_;
    phase.received = received - openedReceived_;
    open_ = false;
}

}  // namespace ostrel
