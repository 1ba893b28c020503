/*
 * Runs a body on its own thread and lets an owner steer and end it. Start launches Body, which
 * calls Run and then, under the registry lock, publishes the exit value and wakes Stop. Commands
 * go the other way, from PostCommand through the queue to a WaitCommand made by the body. The
 * registry lock is not recursive, so a method gives it up before it joins, blocks on the name lock
 * or calls another method that takes it.
 */
#include "jobs/CThread.h"

#include <chrono>
#include <map>
#include <system_error>

namespace ostrel {
namespace {

// Guards every CThread's bookkeeping, the command queues and the name-lock
// registry. Never held while a body runs or while Stop waits.
std::mutex registryLock;

struct NameEntry {
    std::shared_ptr<std::mutex> lock;
    int users = 0;
};
std::map<std::string, NameEntry> nameRegistry;

}  // namespace

CThread::CThread(std::string name, bool commandsEnabled, bool nameLockEnabled)
    : name_(std::move(name)), commandsEnabled_(commandsEnabled), nameLockEnabled_(nameLockEnabled) {}

CThread::~CThread() {
    // A body cannot be ended from outside on this platform: wait for it.
    Join();
}

void CThread::Join() {
    std::thread finished;
    {
        std::lock_guard lock(registryLock);
        // The handle is taken under the lock but joined without it, since Body needs that lock to
        // finish.
        finished = std::move(thread_);
    }
    if (finished.joinable()) finished.join();
}

void CThread::Start() {
    std::thread previous;
    {
        std::lock_guard lock(registryLock);
        if (state_ == 1) throw CThreadException(2, "The thread " + name_ + " is already running");
        previous = std::move(thread_);
    }
    // A body that has returned still leaves a joinable handle, and assigning a new thread over one
    // would call std::terminate.
    if (previous.joinable()) previous.join();

    std::lock_guard lock(registryLock);
    commands_.clear();
    queueReady_ = commandsEnabled_;
    if (nameLockEnabled_) {
        NameEntry& entry = nameRegistry[name_];
        if (!entry.lock) entry.lock = std::make_shared<std::mutex>();
        ++entry.users;
        nameLock_ = entry.lock;
    }
    try {
        // Body cannot get past its closing lock until Start lets go, so the `state_ = 1` below
        // never overwrites the 0 of a very short run.
        thread_ = std::thread([this] { Body(); });
    } catch (const std::system_error& e) {
        ReleaseNameLock();
        throw CThreadException(1, e.what());
    }
    state_ = 1;
    if (queueReady_) {
        commands_.push_back(kCommandStart);
        commandPosted_.notify_all();
    }
}

void CThread::Body() {
    // Run must not let an exception out: one that leaves a thread's function ends the process.
    const int result = Run();
    std::lock_guard lock(registryLock);
    ReleaseNameLock();
    commands_.clear();
    state_ = 0;
    exitValue_ = result;
    ended_.notify_all();
}

void CThread::ReleaseNameLock() {
    if (!nameLock_) return;
    auto entry = nameRegistry.find(name_);
    // With two running threads of one name the count goes 2, 1, 0, and only the second exit erases
    // the entry.
    if (entry != nameRegistry.end() && --entry->second.users <= 0) nameRegistry.erase(entry);
    nameLock_.reset();
}

std::pair<bool, int> CThread::Stop(int polls) {
    {
        std::lock_guard lock(registryLock);
        if (state_ != 1) {
            commands_.clear();
            return {true, exitValue_};
        }
    }
    PostCommand(kCommandStop);
    std::unique_lock lock(registryLock);
    // With `polls` 3 this waits about 300 ms at most, and ended_ cuts it short; with 0 it only
    // posts the command and reports the state.
    for (int poll = 0; state_ == 1 && (polls < 0 || poll < polls); ++poll) {
        ended_.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (state_ == 1) return {false, -3};
    return {true, exitValue_};
}

void CThread::PostCommand(unsigned command) {
    std::lock_guard lock(registryLock);
    if (!queueReady_ || command == 0) return;
    // Only the newest entry is compared: 7, 7 queues one command, while 5, 7, 5 queues three.
    if (!commands_.empty() && commands_.back() == command) return;
    commands_.push_back(command);
    commandPosted_.notify_all();
}

unsigned CThread::WaitCommand(int timeoutMs) {
    std::unique_lock lock(registryLock);
    if (!queueReady_) return 0;
    const auto ready = [this] { return !commands_.empty(); };
    if (timeoutMs < 0) {
        commandPosted_.wait(lock, ready);
    } else if (!commandPosted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return kCommandTimedOut;
    }
    const unsigned command = commands_.front();
    commands_.pop_front();
    return command;
}

void CThread::Lock() {
    std::shared_ptr<std::mutex> shared;
    {
        std::lock_guard lock(registryLock);
        shared = nameLock_;
    }
    // Waiting here with the registry lock held would deadlock, as the holder needs that lock in
    // Unlock.
    if (shared) shared->lock();
}

void CThread::Unlock() {
    std::shared_ptr<std::mutex> shared;
    {
        std::lock_guard lock(registryLock);
        shared = nameLock_;
    }
    if (shared) shared->unlock();
}

bool CThread::IsRunning() const {
    std::lock_guard lock(registryLock);
    return state_ == 1;
}

int CThread::ExitValue() const {
    std::lock_guard lock(registryLock);
    return exitValue_;
}

int CThread::NameLockUsers(const std::string& name) {
    std::lock_guard lock(registryLock);
    auto entry = nameRegistry.find(name);
    return entry == nameRegistry.end() ? 0 : entry->second.users;
}

}  // namespace ostrel
