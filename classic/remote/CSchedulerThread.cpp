/*
 * Queues command records and executes them one at a time on a worker thread, with a pause after
 * each. lock_ guards the queue, while eventsMutex_ guards the stop, work and running flags. Queue
 * stores a record and raises the work flag; Run sleeps until a flag is raised, then takes the
 * commands in order.
 */
#include "classic/remote/CSchedulerThread.h"

namespace ostrel::classic {

CSchedulerThread::CSchedulerThread(SchedulerCommands& commands, SchedulerPauses pauses)
    : commands_(commands), pauses_(pauses) {}

CSchedulerThread::~CSchedulerThread() { Stop(); }

std::size_t CSchedulerThread::RecordLength(int code) {
    switch (code) {
        case kSetOptionsCommand: return kSetOptionsLength;
        case kStartCommand:
        case kStopCommand: return kPortCommandLength;
        case kEndOfDownloadCommand: return kDwlOverLength;
        default: return 0;
    }
}

bool CSchedulerThread::Queue(std::span<const std::uint8_t> record, int code) {
    const std::size_t length = RecordLength(code);
    // A length of 0 marks an unknown code; a record longer than its command needs is cut to that
    // length.
    if (length == 0 || record.size() < length) return false;
    bool queued = false;
    {
        std::lock_guard lock(lock_);
        if (queue_.size() <= kQueueLimit) {
            queue_.push_back({code, DdeRecord(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length))});
            queued = true;
        }
    }
    std::lock_guard events(eventsMutex_);
    workEvent_ = true;
    eventsChanged_.notify_all();
    return queued;
}

void CSchedulerThread::Start() {
    std::lock_guard events(eventsMutex_);
    if (running_) return;
    if (thread_.joinable()) thread_.join();
    // A stop flag left from the last run would end the new thread at once. The work flag is left
    // alone, so commands queued before Start are still executed.
    stopEvent_ = false;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void CSchedulerThread::Stop() {
    {
        std::lock_guard events(eventsMutex_);
        running_ = false;
        stopEvent_ = true;
        eventsChanged_.notify_all();
    }
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    std::lock_guard lock(lock_);
    queue_.clear();
}

bool CSchedulerThread::IsRunning() const {
    std::lock_guard events(eventsMutex_);
    return running_;
}

std::size_t CSchedulerThread::QueueLength() const {
    std::lock_guard lock(lock_);
    return queue_.size();
}

void CSchedulerThread::Run() {
    for (;;) {
        {
            std::unique_lock events(eventsMutex_);
            eventsChanged_.wait(events, [this] { return stopEvent_ || workEvent_; });
            if (stopEvent_) return;
            // Cleared before the queue is counted: a command arriving in between raises the flag
            // again and costs at most an empty round, whereas clearing after the count could leave
            // it waiting.
            workEvent_ = false;
        }
        // Commands queued from here on wait for the next round.
        std::size_t count = QueueLength();
        for (; count > 0 && IsRunning(); --count) {
            Entry head;
            {
                std::lock_guard lock(lock_);
                // The entry is copied and stays at the head while it runs, so QueueLength still
                // counts the command in progress.
                head = queue_.front();
            }
            Execute(head);
            std::lock_guard lock(lock_);
            queue_.pop_front();
        }
    }
}

void CSchedulerThread::Execute(const Entry& entry) {
    switch (entry.code) {
        case kSetOptionsCommand:
            commands_.SetOptions(entry.record);
            Pause(pauses_.setOptions);
            break;
        case kStartCommand: {
            // lock_ stays held through the command and its pause, so Queue calls from other
            // threads wait until both are over.
            std::lock_guard lock(lock_);
            commands_.StartDownload(entry.record);
            Pause(pauses_.start);
            break;
        }
        case kStopCommand: {
            std::lock_guard lock(lock_);
            commands_.StopDownload(entry.record);
            Pause(pauses_.stop);
            break;
        }
        case kEndOfDownloadCommand:
            commands_.EndOfDownload(entry.record);
            Pause(pauses_.endOfDownload);
            break;
    }
}

void CSchedulerThread::Pause(std::chrono::milliseconds pause) {
    std::unique_lock events(eventsMutex_);
    // Only a stop cuts the pause short; a new command wakes the wait but leaves the predicate
    // false.
    eventsChanged_.wait_for(events, pause, [this] { return stopEvent_; });
}

}  // namespace ostrel::classic
