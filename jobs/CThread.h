// The worker-thread base of the job threads: a thread body (`Run`), a queue
// of command numbers the owner posts to the running thread, and a lock
// shared by every thread of the same name, so that for example all download
// threads can post their end one at a time.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace ostrel {

// A thread operation failed. Causes: 1 the thread could not be created,
// 2 it is already running, 3 it could not be ended, 4 the command queue
// could not be made, 5 a command could not be posted.
class CThreadException : public std::runtime_error {
public:
    CThreadException(int cause, const std::string& text) : std::runtime_error(text), cause_(cause) {}
    int cause() const { return cause_; }

private:
    int cause_;
};

// Command numbers.
inline constexpr unsigned kCommandStart = 2;     // posted by Start itself
inline constexpr unsigned kCommandContinue = 5;  // leave the wait after success
inline constexpr unsigned kCommandStop = 7;      // posted by Stop
inline constexpr unsigned kCommandTimedOut = 1;  // what a timed-out wait hands out

class CThread {
public:
    CThread(std::string name, bool commandsEnabled, bool nameLockEnabled);
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    const std::string& Name() const { return name_; }

    // Starts the body on a new thread and posts command 2.
    void Start();
    // Posts command 7 and waits for the body to return, checking every
    // 100 ms at most `polls` times (-1: no limit). (true, exit value) when
    // it has ended, (false, -3) when it still runs.
    std::pair<bool, int> Stop(int polls);

    // Ignores 0, a repeat of the last queued command and a disabled queue.
    void PostCommand(unsigned command);
    // The oldest queued command; waits up to `timeoutMs` (-1: no limit)
    // for one and returns 1 when none came. 0 at once without a queue.
    unsigned WaitCommand(int timeoutMs);

    // The lock shared by every thread of this name; nothing without one.
    void Lock();
    void Unlock();
    // Holds that lock for its lifetime.
    class NameLockScope {
    public:
        explicit NameLockScope(CThread& thread) : thread_(thread) { thread_.Lock(); }
        ~NameLockScope() { thread_.Unlock(); }
        NameLockScope(const NameLockScope&) = delete;
        NameLockScope& operator=(const NameLockScope&) = delete;

    private:
        CThread& thread_;
    };

    bool IsRunning() const;
    // -2 until the body has returned once.
    int ExitValue() const;

    // Users of the lock shared by threads named `name` (for tests).
    static int NameLockUsers(const std::string& name);

protected:
    // The thread body; its result is the thread's exit value.
    virtual int Run() = 0;
    // Waits until the body has returned. Derived classes call it from their
    // destructor, before their own fields go away.
    void Join();

private:
    void Body();
    void ReleaseNameLock();  // registry lock held

    const std::string name_;
    const bool commandsEnabled_;
    const bool nameLockEnabled_;

    std::thread thread_;
    int state_ = 0;  // 1 from a successful start until the body returns
    int exitValue_ = -2;
    std::deque<unsigned> commands_;
    bool queueReady_ = false;
    std::condition_variable commandPosted_;
    std::condition_variable ended_;
    std::shared_ptr<std::mutex> nameLock_;
};

}  // namespace ostrel
