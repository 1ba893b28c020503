// The application controller: start-up, the command line, and the orderly
// shutdown that saves the settings. One instance per process, reachable
// through Current() so that the automation object and the windows find it.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "app/AppView.h"
#include "app/ApplyCommandLine.h"
#include "app/AutomationServer.h"
#include "app/CommandLineParser.h"
#include "app/JobEventQueue.h"
#include "app/JobListener.h"
#include "app/JournalListener.h"
#include "app/ResultFiles.h"
#include "app/RunSummary.h"
#include "app/StationCount.h"
#include "jobs/DownloadManager.h"
#include "settings/AppSettings.h"

namespace ostrel {

class AppController : public DownloadOwner {
public:
    // `server` may be null: registration and serving are then skipped.
    // `services` is what the jobs run with (its prompts ask the package's
    // questions).
    AppController(AppView& view, std::string moduleDir, CommandLineParser commandLine,
                  AutomationServer* server = nullptr, JobServices services = JobServices::Default());
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    static AppController* Current();

    // The start-up sequence. False when the program must end at once (after
    // "-regserver"/"-unregserver"); the shutdown has then already run.
    bool InitInstance();

    // Saves the settings (outside automation mode) and releases the view.
    // Does nothing while a download runs, unless a quit was requested.
    void Shutdown();

    bool HasShutDown() const { return shutDown_; }
    // Without windows the process follows the conventions of command-line
    // tools: its exit status tells the jobs' outcome, and the settings file
    // is written only when "-SaveSettings" asks for it.
    void UseConsoleConventions() { console_ = true; }
    // Where the read-only data (the builtin archive) is, when it is not the
    // module directory: an installed program keeps it apart.
    void SetDataDirectory(std::string dir) { dataDir_ = std::move(dir); }
    // How downloads reach the trace tool ("Vigil awareness"); set before
    // InitInstance, so that the first start follows it too.
    void SetVigilConnector(VigilConnector vigil) { vigil_ = std::move(vigil); }
    // The window program always ends with 0: results are reported otherwise.
    // The console: 0 when every job succeeded, 1 when one failed or was
    // aborted or the settings could not be saved, 2 when a check refused
    // the run before it began.
    int ExitCode() const;

    AppSettings& Settings() { return settings_; }
    const std::string& ModuleDir() const { return moduleDir_; }
    const std::string& IniPath() const { return iniPath_; }
    const std::string& ProductName() const { return productName_; }
    const std::string& ProductVersion() const { return productVersion_; }
    bool AutomationMode() const { return automationMode_; }
    std::string Caption() const;

    void RequestQuit() { quitRequested_ = true; }

    // The Start/Abort action: aborts the window's download or stops its
    // station, or asks the start warnings and starts one on the settings'
    // port (a station when the Station mode box is on).
    void StartOrAbort();
    // Starts one download; a refusal ends at once through DownloadFinished.
    void StartDownload(const std::string& port, bool fromSettings);
    // The operator took the port's module out of a line without DSR: its
    // station job stops waiting. False when no job there waits for that.
    bool NextModule(const std::string& port);

    // DownloadOwner: the end of every job, on the main thread.
    void DownloadFinished(const std::string& port, ErrorCode code, const std::string& resultLine) override;
    // Switches the view into its monitoring state for a window download.
    void BeginMonitoring() override;
    bool WindowDownloadRunning() const override { return guiDownloadRunning_; }
    void ShowDetail(const std::string& text) override { view_.ShowStatus(text); }

    // Handles job events until no job is left, showing the running jobs
    // every `refreshMs`; then shuts down when that was asked for.
    void RunUntilIdle(int refreshMs = 200);
    // Where the jobs post their events instead of the controller's own
    // queue: set by an event loop that is not RunUntilIdle, before
    // InitInstance.
    void UseEventSink(JobEventSink& sink) { eventSink_ = &sink; }
    // One job event taken from that loop; shuts down afterwards when an
    // ended download asked for it (AutoQuit).
    void OnJobEvent(const JobEvent& event);
    // Asks every running job to stop (safe from a signal handler).
    static void RequestAbortAll();

    // Handles the job events that are waiting, without blocking, and shows
    // the running jobs: the event loop of automation mode calls it.
    void HandlePendingEvents();
    // Tells the view and the listeners (journal, JSON events, automation
    // progress) how the running jobs stand: the console's loop and the
    // window's monitoring timer call it a few times a second.
    void ShowRunningJobs();
    // Called on the posting job thread after each job event, so that an
    // event loop can be woken to handle it.
    void SetEventWakeUp(std::function<void()> wakeUp) { events_.SetWakeUp(std::move(wakeUp)); }

    // Automation clients, on the main thread. An object's creation counts a
    // client; the last release ends the program unless it was made
    // persistent. Both do nothing once shutdown began.
    void ClientCreated();
    void ClientReleased();
    void MakePersistent() { persistent_ = true; }
    // Ends the program now: running jobs are stopped and still reported.
    void Terminate();
    // A client stored options for a port.
    void ClientStoredOptions(const std::string& port) { view_.ShowClientOptions(port); }
    void SetVisible(bool visible) { view_.SetVisible(visible); }

    DownloadManager* Manager() { return manager_.get(); }
    // Follows every job besides the view, after the listeners added before.
    void AddJobListener(JobListener& listener) { listeners_.push_back(&listener); }
    // The port's last result: -1 while a job runs or before any ended, and
    // its result line.
    int LastErrorCode(int portNumber) const;
    std::string LastResultLine(int portNumber) const;

private:
    void StartRequestedDownloads();
    // Shows every problem that would stop the run before a byte is sent;
    // true when there is none.
    bool PassesPreflight();
    void RefuseARunWithoutJob();
    void StartSimultaneous(int ports);
    // "-Ports LIST": one job on each listed port, as "-C" runs them.
    void StartListedPorts();
    // With `stationModules`, a station of that many modules per port.
    void StartJobs(const std::vector<std::string>& ports, std::optional<int> stationModules);
    void StartRunPort(std::size_t index);
    // The port's job of the run ended: the port leaves the run, which ends
    // with its last port.
    void LeaveRun(const std::string& port);
    // Counts a station's job; true when the port goes on to its next module.
    bool StationGoesOn(const std::string& port, ErrorCode code);
    void StartPendingStationJobs();
    void StopStation();
    // Handles job events until the job on `port` has ended, for a while.
    void AwaitEnd(const std::string& port);
    // A line on stdin lets the jobs that wait for the operator end.
    void PassOperatorsWord();
    void HandleEvent(const JobEvent& event);
    void SaveSettings();

    std::string Headline(const std::string& port, ErrorCode code) const;
    void ReportStart(const std::string& port, const char* origin);
    void OpenJournal();
    void ReportEnd(const std::string& port, ErrorCode code, const std::string& resultLine);

    AppView& view_;
    AutomationServer* server_;
    std::vector<JobListener*> listeners_;
    std::unique_ptr<JournalListener> journal_;
    CommandLineParser commandLine_;
    CommandLineEffects effects_;
    AppSettings settings_;
    SettingsFileStatus settingsFile_;
    std::string moduleDir_;
    std::string iniPath_;
    std::string dataDir_;
    std::string productName_;
    std::string productVersion_;
    bool automationMode_ = false;
    bool guiDownloadRunning_ = false;
    // Ports whose automation download runs: the shutdown waits for them.
    std::set<std::string> automationPorts_;
    bool simultaneousMode_ = false;
    bool countedPorts_ = false;  // the run of "-C N", whose result files tell COM1..COMN
    bool quitRequested_ = false;
    bool console_ = false;
    bool anyJobFailed_ = false;
    bool refused_ = false;
    bool settingsNotSaved_ = false;
    bool jobStarted_ = false;
    std::string notStartedReason_;  // why no job started, when a step knows
    bool persistent_ = false;
    bool shutDown_ = false;
    bool autoQuitPending_ = false;
    // The ports of the run ("-C", "-Ports") whose job has not ended yet.
    std::multiset<std::string> runPorts_;
    std::vector<std::string> runQueue_;  // the run's ports in start order
    // "-Station": the count, and the ports whose next module waits to start.
    std::optional<StationCount> station_;
    std::vector<std::string> stationPending_;
    bool stationStopping_ = false;
    bool stdinEnded_ = false;
    bool runStarting_ = false;
    VigilConnector vigil_;
    SuccessMask successMask_;
    std::vector<PortOutcome> outcomes_;  // of the "-C" run, in the order they ended
    int vigilPort_ = 0;
    std::map<int, int> lastErrorCodes_;
    std::map<int, std::string> lastResultLines_;

    JobServices services_;
    JobEventQueue events_;
    JobEventSink* eventSink_ = &events_;
    std::unique_ptr<DownloadManager> manager_;

    // Live automation objects; 65535 once shutdown began, so that no later
    // release starts a second one.
    std::mutex clientLock_;
    int clientCount_ = 0;
};

}  // namespace ostrel
