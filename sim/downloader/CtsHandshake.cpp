#include "sim/downloader/CtsHandshake.h"

#include <algorithm>

namespace ostrel::sim::downloader {

void CtsHandshake::restart() {
    input_.clear();
    tx_.clear();
    upload_.cancel();
    syncing_ = false;
    repeatAfterSync_ = false;
    line_.setCts(false);
    lastInput_ = line_.now();
    schedule();
}

void CtsHandshake::heard(const std::uint8_t* bytes, std::size_t count) {
    input_.insert(input_.end(), bytes, bytes + count);
    lastInput_ = line_.now();
}

void CtsHandshake::frameAnswer(std::uint8_t answer) {
    if (answer == answer::ACK) {
        repeatAfterSync_ = false;
        tx_.acknowledged();
        tx_.pump();
    } else if (answer == answer::NAK) {
        repeatAfterSync_ = true;
        line_.setCts(false);
    }
}

// RTS low discards what the host sent and raises CTS; RTS high again ends
// the handshake, and a frame left without answer goes again.
void CtsHandshake::rtsSet(bool on) {
    if (!on) {
        input_.clear();
        line_.discardInput();
        if (!line_.cts()) {
            line_.setCts(true);
            syncing_ = true;
        }
    } else if (syncing_) {
        syncing_ = false;
        lastInput_ = line_.now();
        if (repeatAfterSync_ && tx_.awaitingAnswer()) {
            repeatAfterSync_ = false;
            tx_.repeatFrame();
            tx_.pump();
        } else if (tx_.idle()) {
            upload_.handshakeDone();
        }
    }
    schedule();
}

void CtsHandshake::wake() {
    tx_.pump();
    if (waitingQuietly() && line_.now() - lastActivity() >= resyncAfter_) {
        line_.waitedQuietly(line_.now() - lastActivity());
        line_.setCts(false);
        if (tx_.awaitingAnswer()) repeatAfterSync_ = true;
        upload_.unanswered();
    }
}

void CtsHandshake::schedule() {
    std::optional<TimePoint> next = tx_.nextDue();
    if (waitingQuietly()) {
        const TimePoint quiet = lastActivity() + resyncAfter_;
        if (!next || quiet < *next) next = quiet;
    }
    if (next) {
        line_.wakeAt(*next);
    } else {
        line_.cancelWake();
    }
}

TimePoint CtsHandshake::lastActivity() const { return std::max({lastInput_, tx_.lastSent(), upload_.lastSent()}); }

// Quiet means waiting for the host with CTS up: nothing left to send, or a
// frame sent and no answer yet.
bool CtsHandshake::waitingQuietly() const { return line_.cts() && !syncing_ && (tx_.idle() || tx_.awaitingAnswer()); }

}  // namespace ostrel::sim::downloader
