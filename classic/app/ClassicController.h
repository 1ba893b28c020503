// The application controller of ostrel-classic, without any window: start-up
// with the settings and the command line, the Start/Abort action with its
// checks and warnings, one classic job per port, the end of every job, the
// remote-control service's host, and the shutdown that saves the settings.
// The window and the console are two views of it.
//
// Threads: everything runs on the main thread except StartRemoteDownload
// and StopRemoteDownload, which the service's scheduler calls on its own.
// Job threads only post events; the main thread handles them in
// HandlePendingEvents (window) or RunUntilIdle (console).
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/CommandLineParser.h"
#include "app/JobListener.h"
#include "app/JournalListener.h"
#include "app/ResultFiles.h"
#include "app/StationCount.h"
#include "classic/app/ClassicCommandLine.h"
#include "classic/app/ClassicDownloadManager.h"
#include "classic/app/ClassicSettings.h"
#include "classic/app/ClassicView.h"
#include "classic/remote/RemoteEvents.h"
#include "classic/remote/RemoteHost.h"
#include "core/EventQueue.h"

namespace ostrel::classic {

// What the monitoring panel shows of a running job.
struct ClassicJobDisplay {
    std::string port;
    std::string status;
    std::int32_t errorCode = 0;
    int progress = 0;
    std::string flashName;
    std::string flashSizeText;  // "%u Ko"
    std::string checksumText;
    unsigned elapsedSeconds = 0;
    unsigned bytesPerSecond = 0;    // measured over 2.5 s; 0 above the nominal rate
    bool remote = false;            // started by a remote client
    bool waitsForOperator = false;  // a station's module on a line without DSR
};

class ClassicController : public RemoteHost {
public:
    ClassicController(ClassicView& view, std::string moduleDir, CommandLineParser commandLine);
    ~ClassicController() override;
    ClassicController(const ClassicController&) = delete;
    ClassicController& operator=(const ClassicController&) = delete;

    // Settings, command line, banner, view, download manager; then "-C N"
    // starts N ports at once, or AutoStart starts one download.
    void InitInstance();
    // Saves the settings (window mode; the console only with
    // -SaveSettings) and closes the view. Does nothing while a window
    // download, a simultaneous run or a remote client is active, unless
    // `force` or the run is the window's station. Jobs still running are
    // stopped and still reported. The service's scheduler may call in
    // until the manager is gone.
    void Shutdown(bool force = false);
    bool HasShutDown() const { return shutDown_; }

    // The console follows command-line conventions: exit status from the
    // jobs, settings saved only with -SaveSettings.
    void UseConsoleConventions() { console_ = true; }
    // Console: 0 every job succeeded (or none was asked for), 1 one failed,
    // was aborted, its warning was answered "No" or the settings could not be
    // saved, 2 a check refused the start before any port was opened. The
    // window program always ends with 0.
    int ExitCode() const;
    // Where the RAM downloaders lie (by default found from the module directory).
    void SetProgramDirectory(std::string dir) { programDir_ = std::move(dir); }
    // Follows every job besides the view (the JSON events); may be null.
    // Follows every job besides the view, after the listeners added before.
    void AddJobListener(JobListener& listener) { listeners_.push_back(&listener); }
    // The service learns each remote job's end and flash; may be null.
    void SetRemoteEvents(RemoteEvents* events) { remoteEvents_ = events; }

    ClassicSettings& Settings() { return settings_; }
    const CommandLineParser& CommandLine() const { return commandLine_; }
    const ClassicCommandLineEffects& Effects() const { return effects_; }
    const std::string& ModuleDir() const { return moduleDir_; }
    const std::string& IniPath() const { return iniPath_; }
    const std::string& ProgramDir() const { return programDir_; }
    // "Ostrel Classic" and its version, known from InitInstance on.
    const std::string& ProductName() const { return productName_; }
    const std::string& ProductVersion() const { return productVersion_; }
    // "<product> V. <version>", with " - A remote client is connected" or
    // " - N simultaneous downloads..." while that lasts.
    std::string Caption() const;
    bool WindowDownloadRunning() const { return windowPort_.has_value(); }
    bool SimultaneousMode() const { return simultaneousLeft_ > 0; }
    bool RemoteClientConnected() const { return remoteClient_; }

    // The Start/Abort button and AutoStart: aborts the window's download or
    // stops its station, or checks, warns and starts one on the settings'
    // port (a station when the Station mode box is on).
    void StartOrAbort();
    // The window's "Next module" on `port`: its station job, which waits
    // for the operator, goes on to the next module.
    void NextModule(const std::string& port) {
        if (manager_) manager_->NextModule(port);
    }

    // Handles what the job threads posted and shows the running jobs: the
    // window calls it on its wake-up and on its 200 ms timer.
    void HandlePendingEvents();
    // Called on a job thread after each post (it must not block), so that
    // an event loop wakes up to call HandlePendingEvents.
    void SetEventWakeUp(std::function<void()> wakeUp) { events_.SetWakeUp(std::move(wakeUp)); }
    // Console: handles events until no job is left, then shuts down when
    // AutoQuit asked for it.
    void RunUntilIdle(int refreshMs = 200);
    // Asks every running job to stop (safe from a signal handler).
    static void RequestAbortAll();

    // The running jobs' figures, in start order; call a few times a second.
    std::vector<ClassicJobDisplay> Jobs();
    ClassicDownloadManager* Manager() { return manager_.get(); }

    // RemoteHost
    bool AcceptsRemoteClient() const override;
    void EnterRemoteMode() override;
    void LeaveRemoteMode() override;
    std::int32_t StartRemoteDownload(const std::string& port, const ClassicJob& job) override;
    void StopRemoteDownload(const std::string& port) override;
    void RemoteOptionsStored(const std::string& port) override;
    std::vector<PortProgress> RunningProgress() const override;

private:
    void StartSimultaneous(int ports);
    // "-Ports LIST": one job on each listed port, as "-C" runs them.
    void StartListedPorts();
    // With `stationModules`, a station of that many modules per port.
    void StartJobs(const std::vector<std::string>& ports, std::optional<int> stationModules);
    void StopStation();
    void StartRunPort(std::size_t index);
    // "-Station": whether the port goes on to its next module.
    bool StationGoesOn(const ClassicJobEnd& end);
    void StartPendingStationJobs();
    void LeaveRun();
    void PassOperatorsWord();
    bool PassesStartChecks();
    bool WarningsAccepted();
    void StartDownload(const std::string& port, JobOrigin origin);
    void DownloadFinished(const ClassicJobEnd& end);
    void HandleEvent(const ClassicEvent& event);
    void ShowRunningJobs();
    // `origin` names where the job came from, or null to tell it by `from`.
    void ReportStart(const ClassicJob& job, const char* origin, JobOrigin from);
    void OpenJournal();
    void SaveSettings();
    void ApplyAssociations() const;

    struct RateSample {
        std::chrono::steady_clock::time_point at;
        std::uint64_t bytes = 0;
        unsigned bytesPerSecond = 0;
    };

    ClassicView& view_;
    CommandLineParser commandLine_;
    ClassicCommandLineEffects effects_;
    ClassicSettings settings_;
    SettingsFileStatus settingsFile_;
    bool settingsNotSaved_ = false;  // a save was due and did not happen: the console ends with 1
    std::string moduleDir_;
    std::string iniPath_;
    std::string programDir_;
    std::string productName_;
    std::string productVersion_;
    std::vector<JobListener*> listeners_;
    std::unique_ptr<JournalListener> journal_;
    RemoteEvents* remoteEvents_ = nullptr;

    std::optional<std::string> windowPort_;  // the port of the window's download
    int simultaneousPorts_ = 0;              // the jobs of "-C N" or "-Ports"
    bool countedPorts_ = false;              // "-C N", whose result files tell COM1..COMN
    int simultaneousLeft_ = 0;
    std::vector<std::string> runQueue_;  // the run's ports in start order
    SuccessMask successMask_;
    bool remoteClient_ = false;
    std::atomic<bool> remoteDownloadActive_{false};
    std::map<std::string, RateSample> rates_;
    // "-Station": the count, and the ports whose next module waits to start.
    std::optional<StationCount> station_;
    std::vector<std::string> stationPending_;
    bool stationStopping_ = false;
    bool stdinEnded_ = false;

    bool console_ = false;
    bool anyJobFailed_ = false;
    bool refused_ = false;
    bool jobStarted_ = false;
    bool autoQuitPending_ = false;
    bool shutDown_ = false;

    EventQueue<ClassicEvent> events_;
    // Held by the scheduler's calls and while the shutdown drops the manager.
    std::mutex managerLock_;
    std::unique_ptr<ClassicDownloadManager> manager_;
};

}  // namespace ostrel::classic
