// SIGINT and SIGTERM turned into readable bytes: while an instance lives,
// their handler only writes the signal's number into a pipe, so that a
// server's event loop sees them between two events and ends in order.
#pragma once

#include <csignal>

namespace ostrel {

class TerminationSignals {
public:
    TerminationSignals();
    // The handlers that were there before come back.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The pipe's end to watch; -1 when no pipe could be made or another
    // instance lives (the signals then keep their previous handlers).
    int Descriptor() const;
    // The signal that arrived, 0 when none is waiting.
    int Take();

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    bool installed_ = false;
};

}  // namespace ostrel
