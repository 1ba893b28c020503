#include "classic/engine/CDownloadThread.h"

#include <poll.h>

#include <chrono>
#include <optional>
#include <filesystem>

#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicJobSequence.h"
#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "serial/StopEvent.h"
#include "serial/SerialLineFactory.h"
#include "settings/PortMap.h"

namespace ostrel::classic {
namespace {

constexpr int kBootRate = 2400;

std::string ExecutableDirectory() {
    std::error_code error;
    // The link names the running program on Linux; if it cannot be read, the current directory
    // stands in.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : path.parent_path().string();
}

// The number of a port named "COM", "Com" or "com" and digits.
std::optional<int> PortNumber(const std::string& name) {
    if (name.size() < 4 ||
        (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "Com") != 0 && name.compare(0, 3, "com") != 0)) {
        return std::nullopt;
    }
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || number > 100000) return std::nullopt;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

}  // namespace

CDownloadThread::CDownloadThread(ClassicJobObserver* owner)
    : owner_(owner),
      lineFactory_([](const std::string& port) { return MakeSerialLine(PortMap::forModule().resolve(port)); }),
      programDirectory_(ExecutableDirectory()),
      version_(BuiltProgramVersion()) {}

// The thread works on this object's members, so it must be joined before they go.
CDownloadThread::~CDownloadThread() { stop(); }

bool CDownloadThread::start() {
    // A finished thread stays joinable until wait() or stop() has joined it, so a new start is
    // refused until then.
    if (thread_.joinable()) return false;
    // Set before the thread exists, so that a caller polling right after start() does not take the
    // job for finished.
    state_.setRunning(true);
    try {
        thread_ = std::thread([this] { run(); });
        return true;
    } catch (const std::system_error&) {
        state_.setRunning(false);
        return false;
    }
}

// The stop is signalled before the flag is cleared, and run() sets the flag
// before it looks at the stop: whichever way the two meet, a stopped job
// never reads as running.
void CDownloadThread::stop() {
    stop_.signal();
    state_.setRunning(false);
    wait();
}

void CDownloadThread::wait() {
    // The owner's callbacks run on the job's own thread, and a thread cannot join itself; from
    // there this returns at once.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void CDownloadThread::run() {
    state_.setRunning(true);
    if (stop_.signalled()) state_.setRunning(false);
    ClassicJobFacts facts = DeriveJobFacts(job_);
    state_.setStatus("Initialize protocol");
    if (owner_) owner_->refresh(*this);
    CClassicPort port(lineFactory_(job_.portName), stop_, timings_);
    port.onWritten([this](std::size_t count) { state_.addBytesSent(count); });
    ClassicSession session{job_, facts, port, timings_, state_};
    const SequenceHooks hooks{[this] {
                                  if (owner_) owner_->refresh(*this);
                              },
                              [this, &port] {
                                  const std::optional<ModemStatus> lines = port.modemStatus();
                                  dsrSeen_ = lines && lines->dsr;
                                  if (const auto number = PortNumber(job_.portName); number && owner_)
                                      owner_->flashInformation(*this, *number);
                              }};
    bool succeeded = false;
    const bool opened = port.open(kBootRate);
    if (!opened) {
        DebugOutput(job_.portName + ": " + port.lastError());
        state_.fail(code::kPortUnavailable, "The serial port is already in use or is not available");
    } else {
        const auto seed =
            seed_.value_or(static_cast<std::uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
        succeeded = ClassicJobSequence(session, hooks, programDirectory_, version_, seed).run();
    }
    // A step that failed without saying why must never read as success.
    if (!succeeded && !stop_.signalled() && state_.errorCode() == code::kSuccess) {
        state_.fail(code::kMayHaveFailed, "Process may have failed");
    }
    if (job_.station && opened && !stop_.signalled()) waitForDeparture(port);
    port.close();
    end();
}

// A station's job keeps its connection until the module it flashed is
// gone, so that the next job never finds the same one: until DSR drops on
// a line that showed it, else until the operator says so. The result line
// keeps the status the job ended with.
void CDownloadThread::waitForDeparture(CClassicPort& port) {
    constexpr int kPollMs = 20;
    const auto wait = [this] {
        try {
            WaitForFd(stop_.fd(), POLLIN, stop_, kPollMs);
        } catch (const cvBaseException&) {
        }
    };
    const ClassicJobView ended = state_.snapshot();
    departing_ = true;
    if (dsrSeen_) {
        state_.setStatus("Waiting for the module to be taken out");
        for (auto lines = port.modemStatus(); lines && lines->dsr && !stop_.signalled(); lines = port.modemStatus())
            wait();
    } else {
        state_.setStatus(job_.operatorPrompt);
        waitsForOperator_ = true;
        while (!nextModule_.exchange(false) && !stop_.signalled()) wait();
        waitsForOperator_ = false;
    }
    state_.setStatus(ended.status);
}

void CDownloadThread::end() {
    if (owner_) owner_->refresh(*this);
    // A stop while the flashed module waits to be taken out keeps its result.
    if (stop_.signalled() && !departing_) {
        state_.fail(code::kAborted, "Process aborted by user");
    } else {
        state_.setRunning(false);
        if (owner_) owner_->jobEnded(*this);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(timings_.endPause));
}

}  // namespace ostrel::classic
