#include "core/SignalPipe.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ostrel {
namespace {

int gPipe[2] = {-1, -1};

// The interrupted code must find errno as it left it.
void OnSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::initializer_list<int> numbers) : signals_(numbers) {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    previous_.resize(signals_.size());
    for (std::size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &action, &previous_[i]);
}

SignalPipe::~SignalPipe() {
    if (gPipe[0] < 0) return;
    for (std::size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &previous_[i], nullptr);
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

int SignalPipe::Fd() const { return gPipe[0]; }

int SignalPipe::Take() const {
    int last = 0;
    unsigned char bytes[16];
    for (ssize_t got; (got = ::read(gPipe[0], bytes, sizeof bytes)) > 0;) last = bytes[got - 1];
    return last;
}

}  // namespace ostrel
