#include "sim/core/EventLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace ostrel::sim {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number) {
    const char code = number == SIGUSR1 ? 'D' : 'T';
    const int saved = errno;
    [[maybe_unused]] auto ignored = ::write(signalPipe[1], &code, 1);
    errno = saved;
}

void installSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGUSR1}) ::sigaction(number, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

int pollTimeout(const std::vector<std::unique_ptr<Module>>& modules) {
    std::optional<TimePoint> next;
    for (const auto& module : modules) {
        const auto due = module->nextDeadline();
        if (due && (!next || *due < *next)) next = due;
    }
    if (!next) return -1;
    const auto wait = std::chrono::ceil<Milliseconds>(*next - Clock::now()).count();
    return wait < 0 ? 0 : static_cast<int>(wait);
}

}  // namespace

void EventLoop::run(const std::function<void()>& onDumpRequest) {
    installSignals();
    for (;;) {
        std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}};
        for (const auto& module : modules_) {
            fds.push_back({module->listenFd(), POLLIN, 0});
            const short events = static_cast<short>(POLLIN | (module->wantsWrite() ? POLLOUT : 0));
            fds.push_back({module->clientFd(), events, 0});
        }
        if (::poll(fds.data(), fds.size(), pollTimeout(modules_)) < 0 && errno != EINTR) return;

        if (fds[0].revents & POLLIN) {
            char codes[16];
            const ssize_t n = ::read(signalPipe[0], codes, sizeof codes);
            for (ssize_t i = 0; i < n; ++i) {
                if (codes[i] == 'T') return;
                onDumpRequest();
            }
        }
        for (std::size_t i = 0; i < modules_.size(); ++i) {
            Module& module = *modules_[i];
            const pollfd& listening = fds[1 + 2 * i];
            const pollfd& client = fds[2 + 2 * i];
            if (client.fd >= 0 && (client.revents & POLLOUT)) module.writeClient();
            if (client.fd >= 0 && client.fd == module.clientFd() && (client.revents & (POLLIN | POLLHUP | POLLERR))) {
                module.readClient();
            }
            if (listening.revents & POLLIN) module.acceptClient();
        }
        const TimePoint now = Clock::now();
        for (const auto& module : modules_) {
            module->service(now);
            // Answers and modem-state notifications leave at once.
            module->writeClient();
        }
    }
}

}  // namespace ostrel::sim
