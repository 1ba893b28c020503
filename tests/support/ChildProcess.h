// A helper program started by a test: its stdout is read line by line, and
// it is ended (SIGTERM, then reaped) when the object goes away.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::test {

// Forks and execs argv with its stdout on a pipe, and owns the child's pid and the read end until
// destruction. Waits consume lines from pending_ and refill it from the pipe, so a line passed
// over is gone for later calls. If the pipe cannot be made, both handles stay -1 and a wait
// returns empty.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            std::vector<char*> args;
            // execv does not search PATH, so argv[0] must be a path to the program.
            for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The first line that satisfies match, or "" when none came in time.
    std::string waitForLine(const std::function<bool(const std::string&)>& match, int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Given "a\nb\nrea", a and b are tested while "rea" stays buffered until its newline
            // arrives.
            for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (match(line)) return line;
            }
            // The limit covers the whole call: after 4000 of 10000 ms, poll gets at most 6000.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || out_ < 0) return {};
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
            char chunk[1024];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            // End of output or a failed read ends the wait early, dropping no unfinished line from
            // pending_.
            if (n <= 0) return {};
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace ostrel::test
