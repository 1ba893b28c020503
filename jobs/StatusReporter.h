// How engine code on a job thread reports what the job does: status and
// detail texts, bytes sent, messages, and the percentage through progress
// scopes. Each job thread has one, reachable through Current() so that no
// engine function needs a parameter for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "jobs/JobStatus.h"

namespace ostrel {

class StatusReporter;

// One measured piece of work. Only the outermost open scope drives the
// percentage: a scope opened inside another is inert, so inner loops do not
// reset it. Closing a live scope sets the progress to 100.
class ProgressScope {
public:
    ProgressScope(ProgressScope&& other) noexcept;
    ProgressScope& operator=(ProgressScope&&) = delete;
    ~ProgressScope();

    bool IsLive() const { return owner_ != nullptr; }
    // Position inside the current block (clipped to the block size when
    // one is set), added to what was committed before.
    void Update(std::uint32_t position);
    void SetBlock(std::uint32_t size);
    // Adds the block to what is done and returns its size.
    std::uint32_t Commit();

private:
    friend class StatusReporter;
    explicit ProgressScope(StatusReporter* owner) : owner_(owner) {}
    StatusReporter* owner_;
};

class StatusReporter {
public:
    // `announce` tells the main thread that new target information is known.
    StatusReporter(JobStatus& status, std::function<void()> announce = {});
    ~StatusReporter();
    StatusReporter(const StatusReporter&) = delete;
    StatusReporter& operator=(const StatusReporter&) = delete;

    // The reporter of the calling thread, or null.
    static StatusReporter* Current();
    // Makes this reporter the calling thread's current one until it is
    // destroyed.
    void MakeCurrent();

    void SetStatus(const std::string& text) { status_.SetStatus(text); }
    void SetDetail(const std::string& text) { status_.SetDetail(text); }
    void AddBytes(std::int32_t n) { status_.bytesSent += n; }
    void SetPartialFlash(bool partial) { status_.partialFlash = partial; }
    bool StopRequested() const { return !status_.notifyOwner.load(); }
    void PushMessage(const std::string& text) { status_.PushMessage(text); }
    void AnnounceInfo() const {
        if (announce_) announce_();
    }

    ProgressScope OpenScope(std::uint32_t total);
    int Progress() const { return status_.progress.load(); }

private:
    friend class ProgressScope;
    void Update(std::uint32_t position);
    void Close();

    JobStatus& status_;
    std::function<void()> announce_;
    bool current_ = false;
    std::uint32_t total_ = 0;
    std::uint32_t blockSize_ = 0;
    std::uint32_t done_ = 0;
    bool scopeActive_ = false;
};

}  // namespace ostrel
