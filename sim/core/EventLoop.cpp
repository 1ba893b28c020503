/*
 * Turns signals, socket traffic, deadlines and clock steps into calls on the modules, one at a
 * time. A signal handler only writes a code into a pipe, so its real work happens in run(). Each
 * pass of run() waits, reads the pipe, serves the sockets, lets every module do what is due, and
 * reads clock steps last. The earliest module deadline limits the wait under the steady clock;
 * under a stepped clock, advanceClock() walks through the same deadlines itself.
 */
#include "sim/core/EventLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace ostrel::sim {

namespace {

// Global because a signal handler gets no context; while it is -1, poll ignores the entry.
int signalPipe[2] = {-1, -1};

// Runs between any two instructions, so it uses only write(), and it restores errno for the code
// it interrupted.
void onSignal(int number) {
    const char code = number == SIGUSR1 ? 'D' : 'T';
    const int saved = errno;
    [[maybe_unused]] auto ignored = ::write(signalPipe[1], &code, 1);
    errno = saved;
}

void installSignals() {
    // Non-blocking, so that a full pipe makes the handler's write fail instead of hanging the
    // process.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGUSR1}) ::sigaction(number, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

std::optional<TimePoint> nextDeadline(const std::vector<std::unique_ptr<Module>>& modules) {
    std::optional<TimePoint> next;
    for (const auto& module : modules) {
        const auto due = module->nextDeadline();
        if (due && (!next || *due < *next)) next = due;
    }
    return next;
}

// To the nanosecond, so that line pacing keeps to the character time; a
// stepped clock waits for its next step, not for the deadlines (null).
std::optional<timespec> pollTimeout(const std::vector<std::unique_ptr<Module>>& modules) {
    const auto next = nextDeadline(modules);
    if (!next || SimClock::stepped()) return std::nullopt;
    // A deadline already past would give a negative wait, which ppoll() rejects with an error that
    // ends run(); it becomes 0. A wait of 1,500,000,000 ns splits into 1 s and 500,000,000 ns.
    const auto wait = std::max<std::chrono::nanoseconds::rep>(
        0, std::chrono::ceil<std::chrono::nanoseconds>(*next - SimClock::now()).count());
    return timespec{static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
}

}  // namespace

// Reads the clock mode once, so SimClock::useSteps() must come before the construction.
EventLoop::EventLoop(std::vector<std::unique_ptr<Module>>& modules)
    : modules_(modules), stepsOpen_(SimClock::stepped()) {
    installSignals();
    // Wake-ups as precise as the kernel gives them, not 50 us late.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void EventLoop::run(const std::function<void()>& onDumpRequest) {
    for (;;) {
        // Rebuilt on each pass because clients come and go. Module i has its listener at 2 + 2i
        // and its client at 3 + 2i; poll skips entries of -1.
        std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}, {stepsOpen_ ? STDIN_FILENO : -1, POLLIN, 0}};
        for (const auto& module : modules_) {
            fds.push_back({module->listenFd(), POLLIN, 0});
            const short events = static_cast<short>(POLLIN | (module->wantsWrite() ? POLLOUT : 0));
            fds.push_back({module->clientFd(), events, 0});
        }
        const auto timeout = pollTimeout(modules_);
        if (::ppoll(fds.data(), fds.size(), timeout ? &*timeout : nullptr, nullptr) < 0 && errno != EINTR) return;

        if (fds[0].revents & POLLIN) {
            char codes[16];
            const ssize_t n = ::read(signalPipe[0], codes, sizeof codes);
            for (ssize_t i = 0; i < n; ++i) {
                // A dump code read before the 'T' is still served, one after it is not.
                if (codes[i] == 'T') return;
                onDumpRequest();
            }
        }
        for (std::size_t i = 0; i < modules_.size(); ++i) {
            Module& module = *modules_[i];
            const pollfd& listening = fds[2 + 2 * i];
            const pollfd& client = fds[3 + 2 * i];
            if (client.fd >= 0 && (client.revents & POLLOUT)) module.writeClient();
            // writeClient() may just have disconnected the client, so the descriptor is compared
            // again before reading.
            if (client.fd >= 0 && client.fd == module.clientFd() && (client.revents & (POLLIN | POLLHUP | POLLERR))) {
                module.readClient();
            }
            if (listening.revents & POLLIN) module.acceptClient();
        }
        serviceAll();
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) readClockSteps();
    }
}

void EventLoop::serviceAll() {
    const TimePoint now = SimClock::now();
    for (const auto& module : modules_) {
        module->service(now);
        // Answers and modem-state notifications leave at once.
        module->writeClient();
    }
}

// "advance MS" lines, each acknowledged once everything due has run.
void EventLoop::readClockSteps() {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
        // At end of input the descriptor would stay ready and keep the loop spinning, so it leaves
        // the poll set.
        stepsOpen_ = false;
        return;
    }
    steps_.append(buffer, static_cast<std::size_t>(n));
    // Reads need not end at a line end: "advance 5\nadv" steps 5 ms and keeps "adv" for the next
    // read.
    for (std::size_t end; (end = steps_.find('\n')) != std::string::npos;) {
        const std::string line = steps_.substr(0, end);
        steps_.erase(0, end + 1);
        unsigned long milliseconds = 0;
        if (std::sscanf(line.c_str(), "advance %lu", &milliseconds) == 1) {
            advanceClock(Milliseconds(milliseconds));
        } else {
            std::fprintf(stderr, "ostrel-sim: \"%s\" on standard input: expected \"advance MS\"\n", line.c_str());
        }
    }
}

// Runs every deadline up to the new time in order, as the steady clock would.
void EventLoop::advanceClock(Milliseconds step) {
    const TimePoint target = SimClock::now() + step;
    // From 0 ms with deadlines at 3 and 8, a step of 10 stops at 3, 8 and 10. The deadline is
    // asked for anew each round because servicing may create earlier ones, and the maximum keeps
    // an overdue one from turning the clock back.
    for (auto next = nextDeadline(modules_); next && *next <= target; next = nextDeadline(modules_)) {
        SimClock::advanceTo(std::max(*next, SimClock::now()));
        serviceAll();
    }
    SimClock::advanceTo(target);
    serviceAll();
    const auto at = std::chrono::duration_cast<Milliseconds>(target.time_since_epoch()).count();
    std::printf("ostrel-sim: clock at %lld ms\n", static_cast<long long>(at));
    std::fflush(stdout);
}

}  // namespace ostrel::sim
