#include "core/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

namespace ostrel {
namespace {

// One instance at a time: the handler reaches its pipe through this.
int gPipe[2] = {-1, -1};

void OnSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (gPipe[0] >= 0 || ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (!installed_) return;
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

int TerminationSignals::Descriptor() const { return installed_ ? gPipe[0] : -1; }

int TerminationSignals::Take() {
    unsigned char byte = 0;
    return installed_ && ::read(gPipe[0], &byte, 1) == 1 ? byte : 0;
}

}  // namespace ostrel
