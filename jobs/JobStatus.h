// What a running job shows: status and detail texts, progress, bytes sent,
// the messages its package leaves for automation clients, and whether its
// owner still wants to hear of its end. The job thread writes it while the
// main thread reads it, so the texts and the queue are copied under a lock
// and the numbers are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace ostrel {

class JobStatus {
public:
    std::string StatusText() const;
    std::string DetailText() const;
    void SetStatus(std::string text);
    void SetDetail(std::string text);

    void PushMessage(std::string text);
    bool HasMessage() const;
    // Removes and returns the oldest message; "" when there is none.
    std::string FetchMessage();

    std::atomic<int> progress{0};  // 0 to 100
    std::atomic<std::int32_t> bytesSent{0};
    // A flash image was begun and not completed.
    std::atomic<bool> partialFlash{false};
    // Cleared by the owner before it stops the job itself.
    std::atomic<bool> notifyOwner{true};

private:
    mutable std::mutex lock_;
    std::string status_;
    std::string detail_;
    std::deque<std::string> messages_;
};

}  // namespace ostrel
