// The module's side of the host's CTS handshake and its quiet timer, as the
// downloader and the uploader run them over the frame protocol.
//
// CTS is the module's "ready for a fresh start" line: it drops once the line
// has been quiet for resyncAfter while the module waits for the host (or at
// once after a NAK), and rises when the host lowers RTS; what the host sent
// before is then discarded. A frame the module sent and that the host refused
// or never answered goes again once the host raises RTS; an upload that was
// waiting for the handshake starts (or repeats its last block) then.
//
// The personality owns what its frame handling touches (the host's bytes it
// has not acted on yet, the transmitter, the upload sender) and tells this
// class what happened on the line; this class drives CTS, empties the input
// when the host starts afresh, and asks for the module's wake-ups.
#pragma once

#include <deque>

#include "sim/core/Personality.h"
#include "sim/downloader/Transmitter.h"
#include "sim/downloader/UploadSender.h"

namespace ostrel::sim::downloader {

class CtsHandshake {
public:
    CtsHandshake(ModuleLine& line, std::deque<std::uint8_t>& input, Transmitter& tx, UploadSender& upload,
                 Milliseconds resyncAfter)
        : line_(line), input_(input), tx_(tx), upload_(upload), resyncAfter_(resyncAfter) {}

    // A fresh link (start, connection, disconnection): no input, nothing in
    // flight, CTS low, the quiet timer restarted.
    void restart();
    // The host's bytes join the input; the line is not quiet.
    void heard(const std::uint8_t* bytes, std::size_t count);
    // The host's answer (ACK or NAK) to the frame in flight.
    void frameAnswer(std::uint8_t answer);
    // RTS as the host set it.
    void rtsSet(bool on);
    // The module's wake-up: due items go out, and CTS drops when the quiet
    // time has passed.
    void wake();
    // Asks for the next wake-up: the transmitter's next item or the end of
    // the quiet time, whichever comes first.
    void schedule();

private:
    TimePoint lastActivity() const;
    bool waitingQuietly() const;

    ModuleLine& line_;
    std::deque<std::uint8_t>& input_;
    Transmitter& tx_;
    UploadSender& upload_;
    Milliseconds resyncAfter_;
    bool syncing_ = false;          // CTS raised in a handshake, RTS not back yet
    bool repeatAfterSync_ = false;  // the frame in flight goes again after the handshake
    TimePoint lastInput_{};
};

}  // namespace ostrel::sim::downloader
