// Runs the ostrel program for a test: its module directory is the test's,
// it has no display and no terminal, its time limits are widened for a
// loaded machine, and what it writes to stderr is read
// line by line while it runs, so that a test can act at a chosen moment.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/WideTimeouts.h"

extern char** environ;

namespace ostrel::test {

class OstrelProcess {
public:
    OstrelProcess(const std::string& home, std::vector<std::string> args) {
        args.insert(args.begin(), OSTREL_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env{"OSTREL_HOME=" + home, TimeoutScaleVariable()};
        for (char** e = environ; *e; ++e) {
            const std::string_view var(*e);
            if (!var.starts_with("OSTREL_") && !var.starts_with("DISPLAY=") && !var.starts_with("WAYLAND_DISPLAY="))
                env.emplace_back(var);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        errors_ = pipeEnds[0];
    }

    ~OstrelProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (errors_ >= 0) ::close(errors_);
    }

    bool started() const { return pid_ > 0; }

    // Reads stderr until `text` shows up; false at the end of the output
    // or after `timeout`.
    bool waitFor(std::string_view text, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (stderr_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }

    void signal(int number) const { ::kill(pid_, number); }

    // Waits for the end (reading the rest of stderr) and returns the exit
    // code, -1 when it did not exit normally.
    int finish() {
        while (readSome(60000)) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& errors() const { return stderr_; }

private:
    bool readSome(int timeoutMs) {
        pollfd entry{errors_, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(errors_, buffer, sizeof buffer);
        if (n <= 0) return false;
        stderr_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int errors_ = -1;
    std::string stderr_;
};

}  // namespace ostrel::test
