/*
 * One mutex guards both texts and the message queue, held just for a copy or a move, so a reader
 * gets a whole text.
 */
#include "jobs/JobStatus.h"

namespace ostrel {

std::string JobStatus::StatusText() const {
    std::lock_guard lock(lock_);
    return status_;
}

std::string JobStatus::DetailText() const {
    std::lock_guard lock(lock_);
    return detail_;
}

void JobStatus::SetStatus(std::string text) {
    std::lock_guard lock(lock_);
    status_ = std::move(text);
}

void JobStatus::SetDetail(std::string text) {
    std::lock_guard lock(lock_);
    detail_ = std::move(text);
}

void JobStatus::PushMessage(std::string text) {
    std::lock_guard lock(lock_);
    messages_.push_back(std::move(text));
}

bool JobStatus::HasMessage() const {
    std::lock_guard lock(lock_);
    return !messages_.empty();
}

// Tests for emptiness under its own lock, since an earlier HasMessage answer may be outdated by
// now.
std::string JobStatus::FetchMessage() {
    std::lock_guard lock(lock_);
    if (messages_.empty()) return {};
    // Moved out first, because pop_front destroys the element.
    std::string oldest = std::move(messages_.front());
    messages_.pop_front();
    return oldest;
}

}  // namespace ostrel
