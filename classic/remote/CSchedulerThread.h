// Runs the commands of a remote client away from the bus: a queue of
// (command code, record copy) that one thread works through in order,
// pausing after each command. Start and stop run holding the scheduler's
// lock through their pause, so a command queued meanwhile waits until they
// are done; the lock admits its holder again, so a start may queue the
// report of its own refusal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <thread>

#include "classic/remote/SchedulerCommands.h"

namespace ostrel::classic {

// The pause after each kind of command; tests shorten them.
struct SchedulerPauses {
    std::chrono::milliseconds setOptions{50};
    std::chrono::milliseconds start{20};
    std::chrono::milliseconds stop{20};
    std::chrono::milliseconds endOfDownload{100};
};

class CSchedulerThread {
public:
    static constexpr const char* kThreadName = "CSchedulerThread";
    // More queued entries than this drop a new command.
    static constexpr std::size_t kQueueLimit = 300;

    explicit CSchedulerThread(SchedulerCommands& commands, SchedulerPauses pauses = {});
    ~CSchedulerThread();
    CSchedulerThread(const CSchedulerThread&) = delete;
    CSchedulerThread& operator=(const CSchedulerThread&) = delete;

    // The record length queued for a code: 1036, 21, 21, 25; 0 above 3.
    static std::size_t RecordLength(int code);

    // Appends a copy of the record's first RecordLength(code) bytes and
    // wakes the thread. False when the code is above 3, the record is
    // shorter than that, or the queue is full (the thread is woken anyway).
    bool Queue(std::span<const std::uint8_t> record, int code);
    // Starts the thread when it does not run.
    void Start();
    // Ends the thread after the command it is executing and empties the queue.
    void Stop();

    bool IsRunning() const;
    std::size_t QueueLength() const;

private:
    struct Entry {
        int code;
        DdeRecord record;
    };

    void Run();
    void Execute(const Entry& entry);
    // Waits the pause, ending it early on a stop.
    void Pause(std::chrono::milliseconds pause);

    SchedulerCommands& commands_;
    const SchedulerPauses pauses_;

    // The scheduler's lock: the queue, and start and stop while they run.
    mutable std::recursive_mutex lock_;
    std::deque<Entry> queue_;

    // The stop and work events and the running flag.
    mutable std::mutex eventsMutex_;
    std::condition_variable eventsChanged_;
    bool stopEvent_ = false;
    bool workEvent_ = false;
    bool running_ = false;

    std::thread thread_;
};

}  // namespace ostrel::classic
