// The registry of running classic jobs, one per port: starts a job after
// its checks, refuses a second one on a busy port, stops one job or all of
// them, and hands each job's end to the main thread. Safe from any thread:
// the window and the console call it on the main thread, the remote-control
// service's scheduler on its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "classic/engine/CDownloadThread.h"
#include "core/EventQueue.h"

namespace ostrel::classic {

// Who asked for a job.
enum class JobOrigin { Window, Simultaneous, Remote };

// What a job thread tells the main thread.
struct ClassicEvent {
    enum class Kind { JobEnded, FlashFound, RemoteStarted };
    Kind kind = Kind::JobEnded;
    int jobId = 0;
    std::string port;
    std::string flashName;          // FlashFound
    std::uint32_t flashSizeKb = 0;  // FlashFound
    ClassicJob job;                 // RemoteStarted

    static ClassicEvent Ended(int jobId, std::string port) { return Of(Kind::JobEnded, jobId, std::move(port)); }
    static ClassicEvent Flash(int jobId, std::string port, std::string name, std::uint32_t sizeKb) {
        ClassicEvent event = Of(Kind::FlashFound, jobId, std::move(port));
        event.flashName = std::move(name);
        event.flashSizeKb = sizeKb;
        return event;
    }
    static ClassicEvent RemoteStart(ClassicJob started) {
        ClassicEvent event = Of(Kind::RemoteStarted, 0, started.portName);
        event.job = std::move(started);
        return event;
    }

private:
    static ClassicEvent Of(Kind kind, int jobId, std::string port) {
        ClassicEvent event;
        event.kind = kind;
        event.jobId = jobId;
        event.port = std::move(port);
        return event;
    }
};

struct ClassicJobEnd {
    std::string port;
    JobOrigin origin = JobOrigin::Window;
    std::int32_t code = 0;
    std::string status;
    std::uint64_t bytesSent = 0;
    double elapsedSeconds = 0;
    ClassicJobView last;  // the job's last visible state: flash, checksum, progress
};

// A running job as the window and the console show it.
struct ClassicJobStatus {
    std::string port;
    JobOrigin origin = JobOrigin::Window;
    ClassicJobView view;
    std::chrono::steady_clock::time_point started;
    bool waitsForOperator = false;  // a station's job whose module is to be taken out
};

inline constexpr const char* kAllPorts = "COM255";

class ClassicDownloadManager {
public:
    // `programDirectory`: where the RAM downloaders lie; `moduleDir`: where
    // Ports.ini maps the port names.
    ClassicDownloadManager(EventQueue<ClassicEvent>& events, std::string programDirectory, std::string moduleDir);
    // Stops every job that still runs.
    ~ClassicDownloadManager();
    ClassicDownloadManager(const ClassicDownloadManager&) = delete;
    ClassicDownloadManager& operator=(const ClassicDownloadManager&) = delete;

    // 0 when the job started on job.portName, else why not: 2 the port is
    // busy, the start checks' code (120..123), 3 or 4 no job or no thread.
    std::int32_t Start(const ClassicJob& job, JobOrigin origin);
    // Stops the job on `port`, or with "COM255" every job, the last started
    // first. Each stopped job's end follows as a JobEnded event.
    void Stop(const std::string& port);
    // On the main thread, after a JobEnded event: the job's end, its port
    // freed. Nothing when that end was already collected.
    std::optional<ClassicJobEnd> Collect(int jobId);

    // A station's operator took the modules out of the lines without DSR:
    // every job that waits for that word goes on (only the one on `port`
    // when one is named). False when none waited.
    bool NextModule(const std::string& port = {});

    bool IsBusy(const std::string& port) const;
    bool AnyRunning(JobOrigin origin) const;
    // Jobs started whose end was not collected yet.
    std::size_t Count() const;
    std::vector<ClassicJobStatus> Running() const;

    // Tests reach their module through their own lines and time limits.
    void SetLineFactory(CDownloadThread::LineFactory factory) { lineFactory_ = std::move(factory); }
    void SetTimings(const ClassicTimings& timings) { timings_ = timings; }

private:
    struct Entry;
    class Observer;
    static ClassicJobEnd EndOf(Entry& entry);

    EventQueue<ClassicEvent>& events_;
    std::string programDirectory_;
    CDownloadThread::LineFactory lineFactory_;
    std::optional<ClassicTimings> timings_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Entry>> running_;
    std::vector<std::unique_ptr<Entry>> stopped_;  // ended by Stop, not yet collected
    int nextId_ = 1;
};

}  // namespace ostrel::classic
