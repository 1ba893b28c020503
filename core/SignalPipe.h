// Signals turned into bytes on a pipe: the handler only writes the signal's
// number, and the program reads it from its event loop between two events.
// One object at a time per process; the previous handlers come back with its end.
#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace ostrel {

class SignalPipe {
public:
    explicit SignalPipe(std::initializer_list<int> numbers);
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // The end to watch for reading; -1 when no pipe could be made (then no
    // handler was installed either).
    int Fd() const;
    // Reads what arrived: the last signal's number, 0 when none.
    int Take() const;

private:
    std::vector<int> signals_;
    std::vector<struct sigaction> previous_;
};

}  // namespace ostrel
