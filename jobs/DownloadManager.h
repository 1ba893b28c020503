// The registry of running jobs, one per port name: it starts a job after a
// few checks and refuses a busy port, stops one job or all of them
// ("COM255"), collects a job that ended, and answers every per-port
// question about it. It also keeps the options that automation clients
// prepare per port. Used on the main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ClientOptionRecords.h"
#include "core/ErrorCode.h"
#include "jobs/JobEvents.h"
#include "jobs/JobServices.h"
#include "jobs/Vigil.h"

namespace ostrel {

struct AppSettings;
class cvDownloadThread;

inline constexpr const char* kAllPorts = "COM255";

// What the manager tells the controller.
class DownloadOwner {
public:
    virtual ~DownloadOwner() = default;
    // Every job's end, once: port, code and its result line.
    virtual void DownloadFinished(const std::string& port, ErrorCode code, const std::string& resultLine) = 0;
    // A job started: the view watches it from now on.
    virtual void BeginMonitoring() = 0;
    // A window download is running (the installation message is shown then).
    virtual bool WindowDownloadRunning() const = 0;
    virtual void ShowDetail(const std::string& text) = 0;
};

class DownloadManager {
public:
    // Makes the job thread for a start: an upload thread when `upload`.
    using ThreadFactory = std::function<std::unique_ptr<cvDownloadThread>(bool upload, JobEventSink&, JobServices)>;

    DownloadManager(DownloadOwner& owner, const AppSettings& settings, std::string moduleDir, JobEventSink& events,
                    JobServices services = JobServices::Default());
    ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // 0 when the job started, else the refusal: 2 busy port, 3 no thread,
    // 4 not started, 5 no builtin archive, 7 no upload directory.
    ErrorCode Start(const std::string& port, bool fromSettings);
    // Stops the job on the port; "COM255" stops all, the latest first.
    // Each stopped job is reported once through DownloadFinished.
    void Stop(const std::string& port);
    // The end event of a job; one whose thread is no longer registered
    // (already stopped) is ignored.
    void OnJobEnded(cvDownloadThread* thread);

    bool IsBusy(const std::string& port) const { return Find(port) != nullptr; }
    cvDownloadThread* Find(const std::string& port) const;
    std::size_t RunningCount() const { return running_.size(); }
    // The job whose end is being reported, during DownloadFinished; null
    // for a refused start.
    const cvDownloadThread* Finishing() const { return finishing_; }
    const std::vector<std::unique_ptr<cvDownloadThread>>& Running() const { return running_; }

    bool IsBootOk(const std::string& port) const;
    // Over also while a station's job only waits for its module to leave.
    bool IsOver(const std::string& port) const;
    std::string FlashName(const std::string& port) const;
    std::int32_t FlashId(const std::string& port) const;
    std::int32_t FlashSize(const std::string& port) const;
    std::int32_t RamSize(const std::string& port) const;
    int Progress(const std::string& port) const;
    bool HasIntVariable(const std::string& port, const std::string& name) const;
    bool GetIntVariable(const std::string& port, const std::string& name, std::int32_t& value) const;
    bool HasStrVariable(const std::string& port, const std::string& name) const;
    bool GetStrVariable(const std::string& port, const std::string& name, std::string& value) const;
    bool HasMessage(const std::string& port) const;
    std::string FetchMessage(const std::string& port);

    ClientOptionRecords& ClientRecords() { return clientRecords_; }
    void SetOptions(const ClientOptions& options) { clientRecords_.SetOptions(options); }
    void SetIntParam(const std::string& port, const std::string& name, std::int32_t value);
    void SetStrParam(const std::string& port, const std::string& name, const std::string& value);
    void DefineStartPlugin(const std::string& port, const std::string& path);
    void SetWaiting(const std::string& port);
    void SetResetDelay(const std::string& port, int milliseconds);

    // The port numbers offered to the user: mapped and default ports whose
    // device exists.
    std::vector<int> ListPorts() const;

    // Detaches the trace tool from port n when it is attached there.
    bool VigilDetach(int portNumber);
    // Lets the trace tool connect to its port again.
    void VigilAttach();
    void SetVigilConnector(VigilConnector connector) { vigilConnector_ = std::move(connector); }

    // The jobs started from now on are a station's, showing `operatorPrompt`
    // while they wait for the operator.
    void SetStation(bool on, std::string operatorPrompt) {
        station_ = on;
        operatorPrompt_ = std::move(operatorPrompt);
    }

    void SetThreadFactory(ThreadFactory factory) { makeThread_ = std::move(factory); }
    // Where the builtin archive is when not in the module directory.
    void SetDataDirectory(std::string dir) { dataDir_ = std::move(dir); }

private:
    DownloadOptions OptionsFor(const std::string& port, bool fromSettings);
    DownloadOptions AutomationOrSettingsOptions(const std::string& port, bool fromSettings);
    ErrorCode PreCheck() const;
    // Stops, unregisters and reports a job; the caller deletes it.
    std::unique_ptr<cvDownloadThread> Collect(cvDownloadThread* thread);
    std::unique_ptr<VigilTool> ReachVigil() const;

    DownloadOwner& owner_;
    const AppSettings& settings_;
    std::string moduleDir_;
    std::string dataDir_;
    JobEventSink& events_;
    JobServices services_;
    ThreadFactory makeThread_;
    VigilConnector vigilConnector_;
    std::vector<std::unique_ptr<cvDownloadThread>> running_;
    const cvDownloadThread* finishing_ = nullptr;
    ClientOptionRecords clientRecords_;
    bool station_ = false;
    std::string operatorPrompt_;
};

}  // namespace ostrel
