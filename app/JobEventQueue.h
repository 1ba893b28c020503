// The main thread's queue of job events: job threads post to it, the main
// thread waits on it. It stands where a window's message queue would be.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "jobs/JobEvents.h"

namespace ostrel {

class JobEventQueue : public JobEventSink {
public:
    void PostEvent(const JobEvent& event) override {
        {
            std::lock_guard lock(lock_);
            events_.push_back(event);
        }
        posted_.notify_one();
        std::lock_guard lock(wakeUpLock_);
        if (wakeUp_) wakeUp_();
    }

    // Called after every post, on the posting thread.
    void SetWakeUp(std::function<void()> wakeUp) {
        std::lock_guard lock(wakeUpLock_);
        wakeUp_ = std::move(wakeUp);
    }

    // The oldest event, waiting up to `timeoutMs` for one.
    std::optional<JobEvent> Wait(int timeoutMs) {
        std::unique_lock lock(lock_);
        if (!posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !events_.empty(); }))
            return std::nullopt;
        JobEvent event = events_.front();
        events_.pop_front();
        return event;
    }

private:
    std::mutex lock_;
    std::condition_variable posted_;
    std::deque<JobEvent> events_;
    std::mutex wakeUpLock_;
    std::function<void()> wakeUp_;
};

}  // namespace ostrel
