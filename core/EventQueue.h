// A main thread's queue of events: worker threads post to it, the main
// thread waits on it or takes what is there. It stands where a window's
// message queue would be.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace ostrel {

template <typename Event>
class EventQueue {
public:
    // Safe from any thread.
    void Post(const Event& event) {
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
    std::optional<Event> Wait(int timeoutMs) {
        std::unique_lock lock(lock_);
        if (!posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !events_.empty(); }))
            return std::nullopt;
        Event event = events_.front();
        events_.pop_front();
        return event;
    }

private:
    std::mutex lock_;
    std::condition_variable posted_;
    std::deque<Event> events_;
    std::mutex wakeUpLock_;
    std::function<void()> wakeUp_;
};

}  // namespace ostrel
