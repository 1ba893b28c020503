#include "app/AppController.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/Environment.h"
#include "app/ListedPorts.h"
#include "app/OperatorsWord.h"
#include "app/CGCFileTypeAccess.h"
#include "app/OptionTable.h"
#include "app/PlannedBytes.h"
#include "app/PreflightCheck.h"
#include "app/RunSummary.h"
#include "app/StartWarnings.h"
#include "core/FileNames.h"
#include "core/Messages.h"
#include "jobs/cvDownloadThread.h"
#include "journal/JournalLocation.h"
#include "package/archive/Sources.h"
#include "serial/PortSelection.h"
#include "settings/PortMap.h"

namespace ostrel {
namespace {

AppController* current = nullptr;

constexpr int kShutdownClientCount = 65535;
constexpr int kSimultaneousStartPauseMs = 50;
// A station job released by the operator's word closes its port and ends
// within a fraction of a second; the time the next start waits for that.
constexpr auto kReleasedJobEnd = std::chrono::seconds(10);
constexpr int kReleasedJobPollMs = 20;

std::atomic<bool> abortAllRequested{false};

// Start warnings: the condition, then the question.
struct StartWarning {
    bool (*applies)(const AppSettings&);
    const char* question;
};

// Asked in this order. The RAM and start-address questions exclude each other: start address
// 0x8000 with downloadPlace 0 raises the last one, with downloadPlace 1 the RAM one instead.
constexpr StartWarning kStartWarnings[] = {
    {[](const AppSettings& s) { return s.eraseWholeFlash; }, kEraseWholeFlashWarning},
    {[](const AppSettings& s) { return s.downloadPlace != 0; }, kRamDownloadWarning},
    {[](const AppSettings& s) { return s.doNotSendTerminalData; }, kNoTerminalDataWarning},
    {[](const AppSettings& s) { return s.startAddress != 0 && s.downloadPlace == 0; }, kStartAddressWarning},
};

// The module's figures once its variable list is read, each as it reported it.
JobTarget TargetOf(const cvDownloadThread& job) {
    JobTarget target{job.FlashName(), std::nullopt, job.FlashSize(), std::nullopt, job.IsBootOk()};
    if (job.HasIntVariable("FLASH_ID")) target.flashId = job.FlashId();
    if (job.HasIntVariable("RAM_SIZE")) target.ramSize = job.RamSize();
    return target;
}

}  // namespace

// iniPath_ is built from the member moduleDir_, as the parameter has been moved from by then. This
// relies on moduleDir_ being declared before iniPath_ in the class, since members are initialised
// in that order.
AppController::AppController(AppView& view, std::string moduleDir, CommandLineParser commandLine,
                             AutomationServer* server, JobServices services)
    : view_(view),
      server_(server),
      commandLine_(std::move(commandLine)),
      moduleDir_(std::move(moduleDir)),
      iniPath_(moduleDir_ + "/" + kSettingsFileName),
      services_(std::move(services)) {
    current = this;
}

AppController::~AppController() {
    if (current == this) current = nullptr;
}

AppController* AppController::Current() { return current; }

int AppController::ExitCode() const {
    constexpr int kFailed = 1;
    constexpr int kRefused = 2;
    if (!console_) return 0;
    if (refused_) return kRefused;
    return anyJobFailed_ || settingsNotSaved_ ? kFailed : 0;
}

std::string AppController::Caption() const { return productName_ + " V. " + productVersion_; }

bool AppController::InitInstance() {
    settings_.ResetToDefaults();
    const VersionInfo version = ReadVersionInfo();
    productName_ = version.productName;
    productVersion_ = version.productVersion;
    settingsFile_ = settings_.Load(iniPath_);
    settings_.workingDir = DirectoryOfSetting(settings_.workingDir);
    settings_.uploadDirectory = DirectoryOfSetting(settings_.uploadDirectory);

    effects_ = ApplyCommandLine(commandLine_, settings_, moduleDir_);
    if (server_ && effects_.registerServer) server_->Register();
    if (server_ && effects_.unregisterServer) server_->Unregister();

    if (!settings_.noBanner) view_.ShowBanner(productName_, productVersion_);
    view_.Open(Caption(), settings_.displayOnStartUp);
    // An automation server never saves, and no user may be there to answer.
    if (!settingsFile_.MayBeReplaced() && !effects_.automation)
        view_.ShowWarning(settingsFile_.problem + ": the defaults are used, and the file is left as it is");
    SetModuleDirectory(dataDir_.empty() ? moduleDir_ : dataDir_);
    manager_ = std::make_unique<DownloadManager>(*this, settings_, moduleDir_, *eventSink_, services_);
    if (!dataDir_.empty()) manager_->SetDataDirectory(dataDir_);
    if (vigil_) manager_->SetVigilConnector(vigil_);

    if (effects_.automation) {
        automationMode_ = true;
        // "-Station" with "-Embedding": every client's job is a station's;
        // the clients' starts count the modules.
        if (effects_.stationModules) station_.emplace(0);
        manager_->SetStation(effects_.stationModules.has_value(), station_prompt::kAutomation);
        if (server_) server_->StartServing();
        view_.SetCaption(Caption() + " - Automation server mode");
        view_.EnterAutomationMode();
    }

    OpenJournal();
    // The downloads asked for begin once the banner has gone.
    if (!automationMode_)
        view_.AfterBanner([this] {
            if (shutDown_) return;
            StartRequestedDownloads();
            if (console_) RefuseARunWithoutJob();
        });

    if (effects_.endAtOnce) {
        Shutdown();
        return false;
    }
    return true;
}

// Every job that ends from now on gets its row, unless "-NoJournal".
void AppController::OpenJournal() {
    if (effects_.endAtOnce || commandLine_.Has("-NoJournal")) return;
    const std::string path = commandLine_.Has("-Journal") ? commandLine_.Value("-Journal") : DefaultJournalPath();
    journal_ = std::make_unique<JournalListener>(path, "ostrel", productVersion_,
                                                 [this](const std::string& text) { view_.ShowWarning(text); });
    listeners_.push_back(journal_.get());
}

// "-C N" starts N ports at once; otherwise "AutoStart" starts one download.
// A "-C" that is not a positive number starts nothing, AutoStart included.
void AppController::StartRequestedDownloads() {
    if (effects_.portList) {
        StartListedPorts();
    } else if (effects_.simultaneous) {
        if (effects_.simultaneousIsNumber || effects_.simultaneousPorts > 0) {
            if (PassesPreflight()) StartSimultaneous(effects_.simultaneousPorts);
        } else {
            notStartedReason_ = "-C " + commandLine_.Value("-C") + " names no port count";
        }
    } else if (effects_.stationModules) {
        if (PassesPreflight()) StartJobs({settings_.port}, effects_.stationModules);
    } else if (settings_.autoStart) {
        StartOrAbort();
    }
}

// A console run exists to download (or to do what a purpose option says):
// one that started nothing tells why and ends with the usage status, as a
// command that was not given what it needs.
void AppController::RefuseARunWithoutJob() {
    if (jobStarted_ || refused_ || effects_.endAtOnce || HasPurposeOption(commandLine_)) return;
    view_.ShowMessage(NoDownloadLine("ostrel", notStartedReason_.empty() ? kNoStartOption : notStartedReason_));
    refused_ = true;
}

bool AppController::PassesPreflight() {
    std::optional<int> ports;
    if (simultaneousMode_ || (effects_.simultaneous && effects_.simultaneousIsNumber))
        ports = effects_.simultaneousPorts;
    const std::vector<std::string> problems = PreflightProblems({settings_, ports, iniPath_, console_});
    for (const std::string& problem : problems) view_.ShowMessage(problem);
    if (!problems.empty()) refused_ = true;
    if (!problems.empty() || !console_) return problems.empty();
    // Warnings about the run count with those about the command line.
    const std::vector<std::string> warnings = PreflightWarnings(settings_);
    for (const std::string& warning : warnings) view_.ShowWarning(warning);
    if (!warnings.empty() && commandLine_.Has(std::string(kStrictOption))) refused_ = true;
    return !refused_;
}

void AppController::StartSimultaneous(int ports) {
    countedPorts_ = true;
    StartJobs(CountedPorts(ports), effects_.stationModules);
}

void AppController::StartListedPorts() {
    const auto ports = ShowListedPorts(view_, *effects_.portList, moduleDir_, effects_.simultaneous);
    if (!ports)
        refused_ = true;
    else if (PassesPreflight())
        StartJobs(*ports, effects_.stationModules);
}

// One job per port, 50 ms apart; the view's timer paces the starts, so that
// the window keeps answering meanwhile. The run ends with the last of its
// own jobs.
void AppController::StartJobs(const std::vector<std::string>& ports, std::optional<int> stationModules) {
    view_.SetCaption(Caption() + " - " + std::to_string(ports.size()) + " simultaneous downloads...");
    successMask_ = SuccessMask();
    outcomes_.clear();
    simultaneousMode_ = true;
    station_.reset();
    stationStopping_ = false;
    if (stationModules) station_.emplace(*stationModules);
    manager_->SetStation(stationModules.has_value(), console_ ? station_prompt::kConsole : station_prompt::kWindow);
    runQueue_ = ports;
    runPorts_ = std::multiset<std::string>(ports.begin(), ports.end());
    view_.BeginPortRun(ports, station_.has_value());
    StartRunPort(0);
}

void AppController::StartRunPort(std::size_t index) {
    if (shutDown_ || !manager_ || !simultaneousMode_ || index >= runQueue_.size()) return;
    runStarting_ = true;
    StartDownload(runQueue_[index], true);
    runStarting_ = false;
    if (index + 1 < runQueue_.size())
        view_.After(kSimultaneousStartPauseMs, [this, index] { StartRunPort(index + 1); });
}

// The action stays disabled until the download has reported its end; a
// start refused before it began leaves it enabled. A run on several ports
// keeps it disabled, except a station's, which it stops.
void AppController::StartOrAbort() {
    if (simultaneousMode_ && station_) {
        StopStation();
        return;
    }
    if (simultaneousMode_) return;
    view_.EnableStart(false);
    if (guiDownloadRunning_) {
        manager_->Stop(settings_.port);
        return;
    }
    view_.StoreInto(settings_);
    if (!PassesPreflight()) {
        view_.EnableStart(true);
        return;
    }
    if (!settings_.disableWarnings) {
        for (const StartWarning& warning : kStartWarnings) {
            if (warning.applies(settings_) && !view_.AskYesNo(warning.question)) {
                notStartedReason_ = "a start warning was not confirmed (-NoWarnings starts without asking)";
                view_.EnableStart(true);
                return;
            }
        }
    }
    // The window's station runs on the chosen port until it is stopped.
    if (settings_.stationMode && !console_) {
        StartJobs({settings_.port}, 0);
        return;
    }
    StartDownload(settings_.port, true);
}

// Every port of the station ends with the job it runs; none starts again.
void AppController::StopStation() {
    stationStopping_ = true;
    view_.EnableStart(false);
    for (const std::string& port : runQueue_) manager_->Stop(port);
}

// The job released on `port` ends within moments: its end is handled here,
// so that the caller's next start finds the port free. A job that does not
// end in time leaves the port busy, and that start is refused as busy.
void AppController::AwaitEnd(const std::string& port) {
    const auto deadline = std::chrono::steady_clock::now() + kReleasedJobEnd * TimeoutScale();
    while (manager_ && manager_->IsBusy(port) && std::chrono::steady_clock::now() < deadline)
        if (auto event = events_.Wait(kReleasedJobPollMs)) HandleEvent(*event);
}

void AppController::BeginMonitoring() {
    if (guiDownloadRunning_) view_.BeginMonitoring();
}

bool AppController::NextModule(const std::string& port) {
    if (!manager_) return false;
    for (const auto& job : manager_->Running()) {
        if (job->PortName() != port || !job->WaitsForOperator()) continue;
        job->NextModule();
        return true;
    }
    return false;
}

// An automation start on a port whose station job waits for its operator
// is the operator's word: the module is out; that job ends, and this start
// flashes the next module.
void AppController::StartDownload(const std::string& port, bool fromSettings) {
    if (!fromSettings && NextModule(port)) AwaitEnd(port);
    const int number = PortNumberOf(port);
    if (settings_.vigilAwareness && manager_->VigilDetach(number)) {
        vigilPort_ = number;
        if (fromSettings) view_.ShowStatus("Vigil deactivated during the download");
    }
    if (fromSettings) guiDownloadRunning_ = !simultaneousMode_;
    lastErrorCodes_[number] = -1;
    lastResultLines_[number].clear();
    jobStarted_ = true;
    if (station_ && (fromSettings || automationMode_) && journal_)
        journal_->SetStationIndex(port, station_->NextIndex(port));
    ReportStart(port, !fromSettings ? "automation" : station_ ? "station" : console_ ? "console" : "window");

    const ErrorCode refused = manager_->Start(port, fromSettings);
    if (refused != 0)
        DownloadFinished(port, refused, "Aborted");
    else if (!fromSettings)
        automationPorts_.insert(port);
}

void AppController::DownloadFinished(const std::string& port, ErrorCode code, const std::string& resultLine) {
    const int number = PortNumberOf(port);
    lastErrorCodes_[number] = code;
    lastResultLines_[number] = resultLine;
    if (code != 0) anyJobFailed_ = true;
    ReportEnd(port, code, resultLine);
    view_.ClearJobs();
    if (guiDownloadRunning_) view_.DrawAttention(settings_.flashWindow, settings_.raiseWindow);
    if (settings_.beep) view_.Beep();
    // A start refused because the port is busy is no end of the job there.
    const bool automationJobEnded = !manager_->IsBusy(port) && automationPorts_.erase(port) > 0;
    if (automationJobEnded && automationMode_ && station_) station_->Record(port, code == 0);
    if (guiDownloadRunning_) {
        guiDownloadRunning_ = false;
        view_.EndMonitoring();
        view_.ShowOutcome(code, console_ ? Headline(port, code) : MessageOf(code));
    }
    // Only the run's own jobs end it: a start refused because its port was
    // busy is not the end of the job there.
    const bool runJobEnded = runStarting_ || !manager_->IsBusy(port);
    const auto runPort = runPorts_.find(port);
    if (simultaneousMode_ && runJobEnded && runPort != runPorts_.end()) {
        if (code == 0) successMask_.Set(number);
        view_.ShowPortResult(port, code, MessageOf(code));
        outcomes_.push_back({port, code});
        if (station_ && StationGoesOn(port, code))
            stationPending_.push_back(port);
        else
            LeaveRun(port);
    }
    if (vigilPort_ != 0 && number == vigilPort_) {
        manager_->VigilAttach();
        vigilPort_ = 0;
    }
    // The shutdown waits until the manager has finished with this end.
    if (settings_.autoQuit && code != kAborted && !automationMode_ && !simultaneousMode_) autoQuitPending_ = true;
}

void AppController::LeaveRun(const std::string& port) {
    const auto runPort = runPorts_.find(port);
    if (runPort == runPorts_.end()) return;
    runPorts_.erase(runPort);
    if (!runPorts_.empty()) return;
    simultaneousMode_ = false;
    view_.SetCaption(Caption());
    view_.EndPortRun();
    if (countedPorts_) WriteResultFiles(moduleDir_, successMask_);
    std::stable_sort(outcomes_.begin(), outcomes_.end(), [](const PortOutcome& a, const PortOutcome& b) {
        return PortNumberOf(a.port) < PortNumberOf(b.port);
    });
    if (console_ && !station_) view_.ShowMessage(RunSummaryLine(outcomes_));
    if (console_ && station_)
        for (const std::string& line : station_->TallyLines(runQueue_)) view_.ShowMessage(line);
    // The next start is a station again only when it asks for one.
    station_.reset();
    manager_->SetStation(false, station_prompt::kWindow);
}

// A port goes on while its count is not reached and the run not stopped,
// as long as its jobs find a module: one that could not even reach the
// line (a refused start, a port that does not open) would only fail again.
bool AppController::StationGoesOn(const std::string& port, ErrorCode code) {
    station_->Record(port, code == 0);
    const cvDownloadThread* job = manager_->Finishing();
    const bool reachedModule = job && (code == 0 || job->IsBootOk());
    return !stationStopping_ && reachedModule && station_->WantsMore(port);
}

void AppController::StartPendingStationJobs() {
    std::vector<std::string> pending;
    pending.swap(stationPending_);
    for (const std::string& port : pending) {
        if (stationStopping_ || shutDown_ || !manager_) {
            LeaveRun(port);
            continue;
        }
        runStarting_ = true;
        StartDownload(port, true);
        runStarting_ = false;
    }
}

void AppController::PassOperatorsWord() {
    std::vector<cvDownloadThread*> waiting;
    for (const auto& job : manager_->Running())
        if (job->WaitsForOperator()) waiting.push_back(job.get());
    if (waiting.empty() || !ReadOperatorsWord(stdinEnded_)) return;
    for (cvDownloadThread* job : waiting) job->NextModule();
}

// The console's last line of a job names its port and what ended it: for a
// port that cannot be opened, the reason the serial layer found (a missing
// device is not one in use) rather than the code's catch-all text.
std::string AppController::Headline(const std::string& port, ErrorCode code) const {
    const cvDownloadThread* job = manager_ ? manager_->Finishing() : nullptr;
    const std::string detail = job ? job->DetailText() : std::string();
    if (code != code::kPortUnavailable || detail.empty()) return port + ": " + MessageOf(code);
    return detail.starts_with(port) ? detail : port + ": " + detail;
}

void AppController::ReportStart(const std::string& port, const char* origin) {
    if (listeners_.empty()) return;
    JobStart start{port, PortMap(moduleDir_).resolve(port), {}, settings_.rate, PlannedBytes(settings_), origin};
    for (const auto* list : {&settings_.binFiles, &settings_.eepromFiles, &settings_.cusFiles}) {
        for (const std::string& name : *list) start.files.push_back(ListedFilePath(settings_.workingDir, name));
    }
    for (JobListener* listener : listeners_) listener->JobStarted(start);
}

// A job that ended between the first and the last byte of a flash image
// left the module unusable until the next download: the console says so.
void AppController::ReportEnd(const std::string& port, ErrorCode code, const std::string& resultLine) {
    const cvDownloadThread* job = manager_ ? manager_->Finishing() : nullptr;
    const bool partial = code != 0 && job && job->PartialFlash();
    if (job && console_) view_.ShowMessage(resultLine);
    if (partial && console_)
        view_.ShowMessage(port + ": the flash holds a partial image; download again before using the module");
    if (listeners_.empty()) return;
    const JobEnd end{port,
                     code,
                     MessageOf(code),
                     resultLine,
                     job ? job->BytesSent() : 0,
                     partial,
                     job ? job->Phases() : std::vector<PhaseRecord>{}};
    for (JobListener* listener : listeners_) listener->JobEnded(end);
}

// Just sets a flag. RunUntilIdle turns it into a Stop once its current wait ends; OnJobEvent and
// HandlePendingEvents do not look at it.
void AppController::RequestAbortAll() { abortAllRequested = true; }

void AppController::RunUntilIdle(int refreshMs) {
    while (manager_ && (manager_->RunningCount() > 0 || !stationPending_.empty())) {
        if (abortAllRequested.exchange(false)) {
            stationStopping_ = true;
            manager_->Stop(kAllPorts);
        }
        StartPendingStationJobs();
        if (station_) PassOperatorsWord();
        if (auto event = events_.Wait(refreshMs)) HandleEvent(*event);
        ShowRunningJobs();
    }
    view_.ClearJobs();
    if (autoQuitPending_) Shutdown();
}

void AppController::OnJobEvent(const JobEvent& event) {
    if (!manager_) return;
    HandleEvent(event);
    StartPendingStationJobs();
    if (autoQuitPending_) Shutdown();
}

void AppController::HandlePendingEvents() {
    if (!manager_) return;
    while (auto event = events_.Wait(0)) HandleEvent(*event);
    ShowRunningJobs();
}

void AppController::ClientCreated() {
    std::lock_guard lock(clientLock_);
    if (clientCount_ != kShutdownClientCount) ++clientCount_;
}

void AppController::ClientReleased() {
    {
        // The inner scope frees clientLock_ before Terminate, because Shutdown locks the same
        // non-recursive mutex and would deadlock. With two clients the first release goes from 2
        // to 1 and returns; the second reaches 0 and ends the program unless it is persistent.
        std::lock_guard lock(clientLock_);
        if (clientCount_ == kShutdownClientCount || clientCount_ == 0) return;
        if (--clientCount_ > 0 || persistent_) return;
    }
    Terminate();
}

void AppController::Terminate() {
    quitRequested_ = true;
    Shutdown();
}

void AppController::HandleEvent(const JobEvent& event) {
    if (event.type == kJobEndedEvent) manager_->OnJobEnded(event.thread);
}

// A failing job is not shown once more with the reason in its detail: its
// result line follows at once and says it. The flag is read after the
// detail: the job raises it before it writes the reason, so a detail that
// holds the reason always comes with the flag.
void AppController::ShowRunningJobs() {
    std::vector<JobLine> lines;
    std::vector<JobLine> shown;
    for (const auto& job : manager_->Running()) {
        lines.push_back(
            {job->PortName(), job->StatusText(), job->DetailText(), job->Progress(), job->BytesSent(), TargetOf(*job)});
        if (!job->HasFailed()) shown.push_back(lines.back());
    }
    if (lines.empty()) return;
    if (!shown.empty()) view_.ShowJobs(shown);
    for (JobListener* listener : listeners_) listener->JobsRunning(lines);
}

int AppController::LastErrorCode(int portNumber) const {
    auto entry = lastErrorCodes_.find(portNumber);
    return entry == lastErrorCodes_.end() ? -1 : entry->second;
}

std::string AppController::LastResultLine(int portNumber) const {
    auto entry = lastResultLines_.find(portNumber);
    return entry == lastResultLines_.end() ? std::string() : entry->second;
}

void AppController::Shutdown() {
    if (shutDown_) return;
    // The window's Exit ends its station: the jobs are stopped and journaled.
    if (station_ && simultaneousMode_ && !console_) quitRequested_ = true;
    const bool busy = guiDownloadRunning_ || simultaneousMode_ || !automationPorts_.empty();
    if (!quitRequested_ && busy) return;

    // A forced end stops the running jobs first, so that each still reports
    // its result and frees its port.
    if (quitRequested_) {
        stationStopping_ = true;
        manager_->Stop(kAllPorts);
    }
    manager_.reset();
    view_.StoreInto(settings_);
    if (!automationMode_ && (!console_ || commandLine_.Has(std::string(kSaveSettingsOption)))) {
        SaveSettings();
        ApplyAssociations(settings_, productName_, ProgramPath());
    }
    view_.Close();
    if (automationMode_ && server_) server_->StopServing();

    std::lock_guard lock(clientLock_);
    clientCount_ = kShutdownClientCount;
    shutDown_ = true;
}

// A file that could not be read or parsed at start-up is never replaced;
// the window said so then, the console says it again for its -SaveSettings.
void AppController::SaveSettings() {
    const std::optional<std::string> problem = SaveOverSettingsFile(
        settingsFile_, iniPath_, [&](std::string* error) { return settings_.Save(iniPath_, error); });
    if (!problem) return;
    settingsNotSaved_ = true;
    if (console_ || settingsFile_.MayBeReplaced()) view_.ShowWarning(*problem);
}

}  // namespace ostrel
