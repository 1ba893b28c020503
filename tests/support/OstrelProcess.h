// Runs the ostrel program for a test: its module directory is the test's,
// it has no display and no terminal, its time limits are widened for a
// loaded machine, and what it writes to stderr is read line by line while it
// runs, so that a test can act at a chosen moment; stdout is kept apart.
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
#include <utility>
#include <vector>

#include "tests/support/WideTimeouts.h"

extern char** environ;

namespace ostrel::test {

class OstrelProcess {
public:
    // `program` is another program of the suite to run the same way;
    // `directory`, when given, is the current directory it starts in.
    // Its stdin is empty, or with `withInput` a pipe that type() writes to.
    OstrelProcess(const std::string& home, std::vector<std::string> args, const std::string& program = OSTREL_PROGRAM,
                  const std::string& directory = {}, bool withInput = false) {
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // An empty home leaves the program to find its own directories.
        std::vector<std::string> env{TimeoutScaleVariable()};
        if (!home.empty()) env.push_back("OSTREL_HOME=" + home);
        // A fake device tree that the test installed goes along.
        for (char** e = environ; *e; ++e) {
            const std::string_view var(*e);
            const bool deviceRoot = var.starts_with("OSTREL_SYSFS_ROOT=") || var.starts_with("OSTREL_DEV_ROOT=");
            if (deviceRoot ||
                (!var.starts_with("OSTREL_") && !var.starts_with("DISPLAY=") && !var.starts_with("WAYLAND_DISPLAY=")))
                env.emplace_back(var);
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int errorPipe[2];
        int outputPipe[2];
        if (::pipe2(errorPipe, O_CLOEXEC) != 0) return;
        if (::pipe2(outputPipe, O_CLOEXEC) != 0) {
            ::close(errorPipe[0]);
            ::close(errorPipe[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int inputPipe[2] = {-1, -1};
        if (withInput && ::pipe2(inputPipe, O_CLOEXEC) == 0)
            posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
        if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(errorPipe[1]);
        ::close(outputPipe[1]);
        if (inputPipe[0] >= 0) ::close(inputPipe[0]);
        input_ = inputPipe[1];
        errors_ = errorPipe[0];
        output_ = outputPipe[0];
    }
    OstrelProcess(OstrelProcess&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)),
          errors_(std::exchange(other.errors_, -1)),
          output_(std::exchange(other.output_, -1)),
          input_(std::exchange(other.input_, -1)),
          stderr_(std::move(other.stderr_)),
          stdout_(std::move(other.stdout_)) {}

    ~OstrelProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (errors_ >= 0) ::close(errors_);
        if (output_ >= 0) ::close(output_);
        if (input_ >= 0) ::close(input_);
    }

    // Writes `text` to the program's stdin (made with `withInput`); false,
    // not SIGPIPE, when the program has ended.
    bool type(std::string_view text) const {
        static const bool pipeSignalIgnored = ::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
        (void)pipeSignalIgnored;
        return input_ >= 0 && ::write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    bool started() const { return pid_ > 0; }

    // Reads stderr until `text` shows up (`times` times); false at the end
    // of the output or after `timeout`.
    bool waitFor(std::string_view text, std::chrono::seconds timeout = std::chrono::seconds(30), int times = 1) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (count(text) < times) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }

    // How often `text` showed up on stderr so far.
    int count(std::string_view text) const {
        int found = 0;
        for (auto at = stderr_.find(text); at != std::string::npos; at = stderr_.find(text, at + text.size())) ++found;
        return found;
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
    const std::string& output() const { return stdout_; }

private:
    // False once both streams ended, or after `timeoutMs` without output.
    bool readSome(int timeoutMs) {
        pollfd entries[2] = {{errors_, POLLIN, 0}, {output_, POLLIN, 0}};
        if (errors_ < 0 && output_ < 0) return false;
        if (::poll(entries, 2, timeoutMs) <= 0) return false;
        drain(errors_, entries[0].revents, stderr_);
        drain(output_, entries[1].revents, stdout_);
        return true;
    }
    static void drain(int& fd, short events, std::string& into) {
        if (fd < 0 || events == 0) return;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return;
        }
        ::close(fd);
        fd = -1;
    }

    pid_t pid_ = -1;
    int errors_ = -1;
    int output_ = -1;
    int input_ = -1;
    std::string stderr_;
    std::string stdout_;
};

}  // namespace ostrel::test
