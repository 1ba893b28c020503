// Runs ostrel-sim for a test: starts it with the given arguments, reads the
// port of every module from its start-up lines, and stops it (SIGTERM, then
// waits, so that its output files are written) when the object goes away.
//
// The program's path comes from the compile definition OSTREL_SIM_PATH. A
// test target that uses this header sets it and builds the simulator first:
//   target_compile_definitions(my_test PRIVATE OSTREL_SIM_PATH="$<TARGET_FILE:ostrel-sim>")
//   add_dependencies(my_test ostrel-sim)
//
//   ostrel::test::SimProcess sim({"--count", "2", "--output-dir", dir.path()});
//   open(sim.url(0)); ... sim.stop(); compare dir.file("module0.flash.bin")
//
// With "--stepped-clock", advanceClock() is the only way the simulator's
// time passes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#ifndef OSTREL_SIM_PATH
#error "Define OSTREL_SIM_PATH as the path of ostrel-sim (see the top of this file)"
#endif

namespace ostrel::test {

class SimProcess {
public:
    // `program`: another build of the simulator (a benchmark compares two).
    explicit SimProcess(std::vector<std::string> arguments = {},
                        std::chrono::milliseconds startTimeout = std::chrono::seconds(20),
                        std::string program = OSTREL_SIM_PATH)
        : program_(std::move(program)) {
        start(arguments, startTimeout);
    }
    ~SimProcess() {
        stop();
        closePipes();
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    static std::string programPath() { return OSTREL_SIM_PATH; }

    const std::vector<std::uint16_t>& ports() const { return ports_; }
    std::uint16_t port(std::size_t module = 0) const { return ports_.at(module); }
    std::string url(std::size_t module = 0) const { return "rfc2217://127.0.0.1:" + std::to_string(port(module)); }
    pid_t pid() const { return pid_; }

    // Asks for the output files now (SIGUSR1); they are written
    // asynchronously, so prefer stop() before comparing files.
    void requestOutputs() const {
        if (pid_ > 0) ::kill(pid_, SIGUSR1);
    }

    // Moves a stepped clock on and returns once everything that fell due
    // has run and its bytes were written to the clients' sockets.
    void advanceClock(std::chrono::milliseconds step) {
        const std::string line = "advance " + std::to_string(step.count()) + "\n";
        if (::send(steps_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
            throw std::runtime_error("SimProcess: cannot send a clock step to " + program_);
        }
        const std::string expected = "acknowledge a clock step of " + std::to_string(step.count()) + " ms";
        while (nextLine(std::chrono::seconds(20), expected).find("ostrel-sim: clock at ") != 0) {
        }
    }

    // Ends the simulator (it writes its output files first) and returns its
    // exit status, or -1 when it had to be killed or was not running.
    int stop() {
        if (pid_ <= 0) return exitStatus_;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
                return exitStatus_ = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitStatus_;
    }

private:
    // The number of start-up lines to expect follows from the arguments.
    static std::size_t expectedModules(const std::vector<std::string>& arguments) {
        std::size_t modules = 0, count = 1;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i] == "--module") ++modules;
            if (arguments[i] == "--count" && i + 1 < arguments.size()) count = std::stoul(arguments[i + 1]);
        }
        return modules > 0 ? modules : count;
    }

    void start(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) {
        std::vector<std::string> all{program_};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);

        // Standard input is a socket, so that a step sent to a simulator
        // that has ended fails without SIGPIPE.
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
            throw std::runtime_error("SimProcess: pipe failed");
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("SimProcess: fork failed");
        if (pid_ == 0) {
            // The simulator must not outlive a test that crashed.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(in[0], STDIN_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        output_ = out[0];
        steps_ = in[1];
        try {
            readPorts(expectedModules(arguments), timeout);
        } catch (...) {
            stop();
            closePipes();
            throw;
        }
    }

    void readPorts(std::size_t expected, std::chrono::milliseconds timeout) {
        const std::string marker = " listening on rfc2217://127.0.0.1:";
        while (ports_.size() < expected) {
            const std::string line = nextLine(timeout, "report " + std::to_string(expected) + " listening module(s)");
            const auto at = line.find(marker);
            if (at != std::string::npos) {
                ports_.push_back(static_cast<std::uint16_t>(std::stoul(line.substr(at + marker.size()))));
            }
        }
    }

    // The simulator's next line on standard output.
    std::string nextLine(std::chrono::milliseconds timeout, const std::string& expected) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::size_t end;
        while ((end = printed_.find('\n')) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{output_, POLLIN, 0};
            char buffer[512];
            ssize_t n = 0;
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
                (n = ::read(output_, buffer, sizeof buffer)) <= 0) {
                throw std::runtime_error("SimProcess: " + program_ + " did not " + expected + "; it printed: \"" +
                                         printed_ + "\"");
            }
            printed_.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string line = printed_.substr(0, end);
        printed_.erase(0, end + 1);
        return line;
    }

    void closePipes() {
        for (int* fd : {&output_, &steps_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }

    std::string program_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    int output_ = -1;      // the simulator's standard output
    int steps_ = -1;       // its standard input, for clock steps
    std::string printed_;  // what it printed and was not read yet
    std::vector<std::uint16_t> ports_;
};

}  // namespace ostrel::test
