// Records what the scheduler thread executes, in order, and lets a test
// wait until a number of commands ran.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "classic/remote/SchedulerCommands.h"

namespace ostrel::test {

struct Executed {
    int code;
    classic::DdeRecord record;
};

class CommandRecorder : public classic::SchedulerCommands {
public:
    // Runs inside each start, on the scheduler thread.
    std::function<void(const classic::DdeRecord&)> onStart;

    void SetOptions(const classic::DdeRecord& r) override { Add(0, r); }
    void StartDownload(const classic::DdeRecord& r) override {
        if (onStart) onStart(r);
        Add(1, r);
    }
    void StopDownload(const classic::DdeRecord& r) override { Add(2, r); }
    void EndOfDownload(const classic::DdeRecord& r) override { Add(3, r); }

    // The commands executed once `count` have run (generous limit: only a
    // hung scheduler reaches it).
    std::vector<Executed> WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return executed_.size() >= count; });
        return executed_;
    }
    std::vector<Executed> Snapshot() {
        std::lock_guard lock(mutex_);
        return executed_;
    }

private:
    void Add(int code, const classic::DdeRecord& r) {
        std::lock_guard lock(mutex_);
        executed_.push_back({code, r});
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Executed> executed_;
};

}  // namespace ostrel::test
