#include "classic/app/ClassicController.h"

#include <chrono>
#include <filesystem>

#include "app/Environment.h"
#include "app/ListedPorts.h"
#include "app/CGCFileTypeAccess.h"
#include "app/OperatorsWord.h"
#include "app/OptionTable.h"
#include "app/StartWarnings.h"
#include "classic/app/ClassicStartChecks.h"
#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicStartValidation.h"
#include "core/FileNames.h"
#include "journal/JournalLocation.h"
#include "serial/PortSelection.h"
#include "settings/PortMap.h"

namespace ostrel::classic {

namespace {

constexpr AssociationOwner kClassicAssociations{"ostrel-classic", "Ostrel Classic"};

constexpr int kSimultaneousStartPauseMs = 50;
constexpr auto kRateWindow = std::chrono::milliseconds(2500);
constexpr const char* kRemoteCaption = "A remote client is connected";

// Shared by the whole process because RequestAbortAll is static. It holds the request until an
// event loop picks it up.
std::atomic<bool> abortAllRequested{false};

// Start warnings: the condition, then the question. "Do Not Send Terminal
// Data" asks nothing in this program.
struct StartWarning {
    bool (*applies)(const ClassicSettings&);
    const char* question;
};

// Questions are asked in table order. A RAM download with a non-zero start address gets the RAM
// question but not the address one, which is tied to flash.
constexpr StartWarning kStartWarnings[] = {
    {[](const ClassicSettings& s) { return s.eraseWholeFlash; }, kEraseWholeFlashWarning},
    {[](const ClassicSettings& s) { return s.downloadPlace != DownloadPlace::Flash; }, kRamDownloadWarning},
    {[](const ClassicSettings& s) { return s.startAddress != 0 && s.downloadPlace == DownloadPlace::Flash; },
     kStartAddressWarning},
};

// Why the manager refused a window start, after "Could not initialize download\n".
std::string RefusalReason(std::int32_t code, const std::string& port) {
    switch (code) {
        case classic::code::kPortBusy: return "a download already runs on " + port;
        case classic::code::kJobNotCreated: return "the job for " + port + " could not be made";
        default: return "the job thread for " + port + " could not be started";
    }
}

// Truncates, so 2.9 s shows as 2.
unsigned Seconds(std::chrono::steady_clock::duration span) {
    return static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(span).count());
}

}  // namespace

// iniPath_ and programDir_ are built from the member moduleDir_, since the parameter has been
// moved from by then. This relies on moduleDir_ being declared before both in the class.
ClassicController::ClassicController(ClassicView& view, std::string moduleDir, CommandLineParser commandLine)
    : view_(view),
      commandLine_(std::move(commandLine)),
      moduleDir_(std::move(moduleDir)),
      iniPath_(moduleDir_ + "/" + kClassicSettingsFileName),
      programDir_(RamProgramDirectory(moduleDir_)) {}

ClassicController::~ClassicController() = default;

int ClassicController::ExitCode() const {
    constexpr int kFailed = 1;
    constexpr int kRefused = 2;
    if (!console_) return 0;
    if (refused_) return kRefused;
    return anyJobFailed_ || settingsNotSaved_ ? kFailed : 0;
}

// A remote client takes precedence over a simultaneous run. The number shown is the total asked
// for, not how many are left.
std::string ClassicController::Caption() const {
    std::string caption = productName_ + " V. " + productVersion_;
    if (remoteClient_) return caption + " - " + kRemoteCaption;
    if (SimultaneousMode()) caption += " - " + std::to_string(simultaneousPorts_) + " simultaneous downloads...";
    return caption;
}

void ClassicController::InitInstance() {
    settings_ = ClassicSettings{};
    const VersionInfo version = ReadVersionInfo();
    productName_ = version.productName + " Classic";
    productVersion_ = version.productVersion;
    settingsFile_ = settings_.Load(iniPath_);
    settings_.workingDir = DirectoryOfSetting(settings_.workingDir);
    settings_.uploadDirectory = DirectoryOfSetting(settings_.uploadDirectory);
    if (!settingsFile_.MayBeReplaced())
        view_.ShowWarning(settingsFile_.problem + ": the defaults are used, and the file is left as it is");
    effects_ = ApplyClassicCommandLine(commandLine_, settings_, moduleDir_);

    if (!settings_.noBanner) view_.ShowBanner(productName_, productVersion_);
    view_.Open(Caption(), settings_.displayOnStartUp);
    manager_ = std::make_unique<ClassicDownloadManager>(events_, programDir_, moduleDir_);
    if (TimeoutScale() > 1) manager_->SetTimings(ClassicTimings{}.widened(TimeoutScale()));

    OpenJournal();
    if (effects_.portList) {
        StartListedPorts();
    } else if (effects_.stationModules && !effects_.simultaneous) {
        StartJobs({settings_.port}, effects_.stationModules);
    } else if (effects_.simultaneous) {
        if (effects_.simultaneousPorts > 0) StartSimultaneous(effects_.simultaneousPorts);
    } else if (settings_.autoStart) {
        StartOrAbort();
    }
    // A console run exists to download; one that started nothing says why.
    const bool declined = anyJobFailed_ || refused_;
    if (console_ && !effects_.serve && !jobStarted_ && !declined && !HasPurposeOption(commandLine_)) {
        view_.ShowMessage(
            NoDownloadLine("ostrel-classic", effects_.simultaneous ? "-C names no port count" : kNoStartOption));
        refused_ = true;
    }
}

// Every job that ends from now on gets its row, unless "-NoJournal".
void ClassicController::OpenJournal() {
    if (commandLine_.Has("-NoJournal")) return;
    const std::string path = commandLine_.Has("-Journal") ? commandLine_.Value("-Journal") : DefaultJournalPath();
    journal_ = std::make_unique<JournalListener>(path, "ostrel-classic", productVersion_,
                                                 [this](const std::string& text) { view_.ShowWarning(text); });
    listeners_.push_back(journal_.get());
}

// COM1..COMn from the settings; their results are written to Dwl.trc and
// Exit.trc when the last one ends.
void ClassicController::StartSimultaneous(int ports) {
    countedPorts_ = true;
    StartJobs(CountedPorts(ports), effects_.stationModules);
}

void ClassicController::StartListedPorts() {
    const auto ports = ShowListedPorts(view_, *effects_.portList, moduleDir_, effects_.simultaneous);
    if (!ports)
        refused_ = true;
    else
        StartJobs(*ports, effects_.stationModules);
}

// One job per port, 50 ms apart: the view's timer paces the starts, so that
// the window keeps answering meanwhile.
void ClassicController::StartJobs(const std::vector<std::string>& ports, std::optional<int> stationModules) {
    successMask_ = SuccessMask();
    simultaneousPorts_ = simultaneousLeft_ = static_cast<int>(ports.size());
    view_.SetCaption(Caption());
    runQueue_ = ports;
    station_.reset();
    stationStopping_ = false;
    if (stationModules) station_.emplace(*stationModules);
    view_.BeginPortRun(ports, station_.has_value());
    StartRunPort(0);
}

void ClassicController::StartRunPort(std::size_t index) {
    if (shutDown_ || !manager_ || !SimultaneousMode() || index >= runQueue_.size()) return;
    StartDownload(runQueue_[index], JobOrigin::Simultaneous);
    if (index + 1 < runQueue_.size())
        view_.After(kSimultaneousStartPauseMs, [this, index] { StartRunPort(index + 1); });
}

// The button stays disabled until the download has reported its end, and
// during a run on several ports; during a station it stops the station.
void ClassicController::StartOrAbort() {
    if (station_ && SimultaneousMode()) {
        StopStation();
        return;
    }
    if (remoteClient_ || SimultaneousMode()) return;
    view_.EnableStart(false);
    if (windowPort_) {
        manager_->Stop(*windowPort_);
        return;
    }
    view_.StoreInto(settings_);
    if (!PassesStartChecks() || !WarningsAccepted()) {
        view_.EnableStart(true);
        return;
    }
    // The window's station runs on the chosen port until it is stopped.
    if (settings_.stationMode && !console_) {
        StartJobs({settings_.port}, 0);
        return;
    }
    StartDownload(settings_.port, JobOrigin::Window);
}

// Every port of the station ends with the job it runs; none starts again.
void ClassicController::StopStation() {
    stationStopping_ = true;
    view_.EnableStart(false);
    if (manager_)
        for (const std::string& port : runQueue_) manager_->Stop(port);
}

bool ClassicController::PassesStartChecks() {
    const std::string message = StartCheckMessage(settings_, programDir_);
    if (message.empty()) return true;
    view_.ShowMessage(message);
    // Makes the console exit with 2 rather than 1.
    refused_ = true;
    return false;
}

// Each question only when its condition holds; the first "No" ends the start.
bool ClassicController::WarningsAccepted() {
    if (settings_.disableWarning) return true;
    for (const StartWarning& warning : kStartWarnings) {
        if (warning.applies(settings_) && !view_.AskYesNo(warning.question)) {
            // A declined warning starts no job, so no job end would record it; the flag is set
            // here to make the console exit with 1.
            anyJobFailed_ = true;
            return false;
        }
    }
    return true;
}

void ClassicController::StartDownload(const std::string& port, JobOrigin origin) {
    ClassicJob job = settings_.ToJob();
    job.portName = port;
    job.station = station_ && origin == JobOrigin::Simultaneous;
    job.operatorPrompt = console_ ? station_prompt::kConsole : station_prompt::kWindow;
    if (job.station && journal_) journal_->SetStationIndex(port, station_->NextIndex(port));
    if (origin == JobOrigin::Window) {
        windowPort_ = port;
        rates_.erase(port);
    }
    ReportStart(job, job.station ? "station" : nullptr, origin);
    jobStarted_ = true;
    const std::int32_t code = manager_->Start(job, origin);
    if (code == 0) {
        if (origin == JobOrigin::Window) view_.BeginMonitoring();
        return;
    }
    std::string status = "Aborted";
    if (origin == JobOrigin::Window && (code == classic::code::kPortBusy || code == classic::code::kJobNotCreated ||
                                        code == classic::code::kThreadNotStarted)) {
        view_.ShowMessage("Could not initialize download\n" + RefusalReason(code, port));
    } else if (const StartRefusal refusal = ValidateStart(job); refusal.code == code) {
        status = refusal.message;
    }
    DownloadFinished({port, origin, code, status, 0, 0, {}});
}

void ClassicController::DownloadFinished(const ClassicJobEnd& end) {
    if (end.code != 0) anyJobFailed_ = true;
    const JobEnd reported{end.port, end.code, end.status, ResultLine(end), static_cast<std::int64_t>(end.bytesSent)};
    for (JobListener* listener : listeners_) listener->JobEnded(reported);
    view_.ClearJobs();
    view_.ShowResult(end);
    if (settings_.beep) view_.Beep();
    rates_.erase(end.port);
    if (end.origin == JobOrigin::Window && windowPort_ == end.port) {
        windowPort_.reset();
        view_.EndMonitoring();
        view_.EnableStart(!remoteClient_);
    }
    if (end.origin == JobOrigin::Simultaneous && SimultaneousMode()) {
        if (end.code == 0) successMask_.Set(PortNumberOf(end.port));
        view_.ShowPortResult(end.port, end.code, end.status);
        if (station_ && StationGoesOn(end))
            stationPending_.push_back(end.port);
        else
            LeaveRun();
    }
    if (remoteDownloadActive_ && remoteEvents_) remoteEvents_->DownloadEnded(end.port, end.code);
    // AutoQuit waits for a window download, a remote client and a
    // simultaneous run; an abort by the user never quits.
    if (settings_.autoQuit && end.code != classic::code::kAborted && !windowPort_ && !remoteClient_ &&
        !SimultaneousMode())
        autoQuitPending_ = true;
}

void ClassicController::LeaveRun() {
    if (--simultaneousLeft_ == 0) {
        view_.EndPortRun();
        if (countedPorts_) WriteResultFiles(moduleDir_, successMask_);
        // The window's per-port list shows each port's last result instead.
        if (station_ && console_)
            for (const std::string& line : station_->TallyLines(runQueue_)) view_.ShowMessage(line);
    }
    view_.SetCaption(Caption());
}

// A port goes on while its count is not reached and the run not stopped,
// as long as its jobs reach a module: one whose job never wrote a byte (a
// refused start, a port that does not open) would only fail again.
bool ClassicController::StationGoesOn(const ClassicJobEnd& end) {
    station_->Record(end.port, end.code == 0);
    const bool reachedModule = end.code == 0 || end.bytesSent > 0;
    return !stationStopping_ && reachedModule && station_->WantsMore(end.port);
}

void ClassicController::StartPendingStationJobs() {
    std::vector<std::string> pending;
    pending.swap(stationPending_);
    for (const std::string& port : pending) {
        if (stationStopping_ || shutDown_ || !manager_)
            LeaveRun();
        else
            StartDownload(port, JobOrigin::Simultaneous);
    }
}

// One line on stdin lets every port that waits for the operator go on; at
// the end of stdin such a port waits until the run is stopped.
void ClassicController::PassOperatorsWord() {
    if (stdinEnded_ || !manager_) return;
    bool waiting = false;
    for (const ClassicJobStatus& job : manager_->Running()) waiting = waiting || job.waitsForOperator;
    if (waiting && ReadOperatorsWord(stdinEnded_)) manager_->NextModule();
}

void ClassicController::ReportStart(const ClassicJob& job, const char* origin, JobOrigin from) {
    if (listeners_.empty()) return;
    const char* originName = origin ? origin : from == JobOrigin::Remote ? "remote" : console_ ? "console" : "window";
    JobStart start{job.portName, PortMap(moduleDir_).resolve(job.portName), {}, job.rate, 0, originName};
    for (const auto* list : {&job.binaries, &job.eepromFiles, &job.customizationFiles}) {
        for (const std::string& name : *list) {
            start.files.push_back(job.pathOf(name));
            std::error_code error;
            const auto size = std::filesystem::file_size(start.files.back(), error);
            if (!error) *start.totalBytes += static_cast<std::int64_t>(size);
        }
    }
    for (JobListener* listener : listeners_) listener->JobStarted(start);
}

// Only sets the atomic flag and touches neither lock nor manager; the stop itself happens on the
// next pass of an event loop.
void ClassicController::RequestAbortAll() { abortAllRequested = true; }

void ClassicController::HandleEvent(const ClassicEvent& event) {
    switch (event.kind) {
        case ClassicEvent::Kind::JobEnded:
            if (const std::optional<ClassicJobEnd> end = manager_->Collect(event.jobId)) DownloadFinished(*end);
            break;
        case ClassicEvent::Kind::FlashFound:
            if (remoteDownloadActive_ && remoteEvents_)
                remoteEvents_->FlashInfoFound(event.port, event.flashName, event.flashSizeKb);
            break;
        case ClassicEvent::Kind::RemoteStarted: ReportStart(event.job, nullptr, JobOrigin::Remote); break;
    }
}

void ClassicController::HandlePendingEvents() {
    if (!manager_) return;
    if (abortAllRequested.exchange(false)) {
        stationStopping_ = true;
        manager_->Stop(kAllPorts);
    }
    while (const std::optional<ClassicEvent> event = events_.Wait(0)) HandleEvent(*event);
    StartPendingStationJobs();
    ShowRunningJobs();
    if (autoQuitPending_) Shutdown();
}

void ClassicController::RunUntilIdle(int refreshMs) {
    while (manager_ && (manager_->Count() > 0 || !stationPending_.empty())) {
        if (abortAllRequested.exchange(false)) {
            stationStopping_ = true;
            manager_->Stop(kAllPorts);
        }
        StartPendingStationJobs();
        if (station_) PassOperatorsWord();
        if (const std::optional<ClassicEvent> event = events_.Wait(refreshMs)) HandleEvent(*event);
        ShowRunningJobs();
    }
    view_.ClearJobs();
    if (autoQuitPending_) Shutdown();
}

void ClassicController::ShowRunningJobs() {
    std::vector<JobLine> lines;
    for (const ClassicJobStatus& job : manager_->Running()) {
        const ClassicJobView& v = job.view;
        lines.push_back({job.port,
                         v.status,
                         "",
                         v.progress,
                         static_cast<std::int64_t>(v.bytesSent),
                         {v.flashName, std::nullopt, static_cast<std::int32_t>(v.flashSizeKb * 1024), std::nullopt,
                          !v.flashName.empty()}});
    }
    if (lines.empty()) return;
    view_.ShowJobs(lines);
    for (JobListener* listener : listeners_) listener->JobsRunning(lines);
}

// The rate is sampled every 2.5 s; a figure above the line's nominal rate
// (just after a speed change) shows as 0.
std::vector<ClassicJobDisplay> ClassicController::Jobs() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<ClassicJobDisplay> jobs;
    for (const ClassicJobStatus& job : manager_ ? manager_->Running() : std::vector<ClassicJobStatus>{}) {
        const ClassicJobView& v = job.view;
        auto [entry, fresh] = rates_.try_emplace(job.port, RateSample{job.started, 0, 0});
        RateSample& sample = entry->second;
        if (now - sample.at > kRateWindow) {
            const double seconds = std::chrono::duration<double>(now - sample.at).count();
            const double rate = static_cast<double>(v.bytesSent - sample.bytes) / seconds;
            const double nominal = std::strtod(settings_.rate.c_str(), nullptr);
            sample = {now, v.bytesSent, rate > nominal ? 0u : static_cast<unsigned>(rate)};
        }
        jobs.push_back({job.port, v.status, v.errorCode, v.progress, v.flashName, v.flashSizeText, v.checksumText,
                        Seconds(now - job.started), sample.bytesPerSecond, job.origin == JobOrigin::Remote,
                        job.waitsForOperator});
    }
    return jobs;
}

bool ClassicController::AcceptsRemoteClient() const { return !windowPort_ && !SimultaneousMode(); }

void ClassicController::EnterRemoteMode() {
    remoteClient_ = true;
    // Forwarding of job events begins only once this client starts a download.
    remoteDownloadActive_ = false;
    view_.SetCaption(Caption());
    view_.DrawAttention(true, false);
    view_.EnableStart(false);
    view_.SetRemoteMode(true);
}

// Does not stop the client's running jobs, but clearing the download flag means their ends are no
// longer sent to the service. The view and listener still get them.
void ClassicController::LeaveRemoteMode() {
    remoteClient_ = false;
    remoteDownloadActive_ = false;
    view_.SetCaption(Caption());
    view_.DrawAttention(true, false);
    view_.SetRemoteMode(false);
    view_.EnableStart(!windowPort_);
}

std::int32_t ClassicController::StartRemoteDownload(const std::string& port, const ClassicJob& job) {
    std::lock_guard lock(managerLock_);
    if (!manager_) return classic::code::kJobNotCreated;
    remoteDownloadActive_ = true;
    ClassicJob remoteJob = job;
    remoteJob.portName = port;
    remoteJob.windowStart = false;
    const std::int32_t code = manager_->Start(remoteJob, JobOrigin::Remote);
    if (code == 0) events_.Post(ClassicEvent::RemoteStart(remoteJob));
    return code;
}

void ClassicController::StopRemoteDownload(const std::string& port) {
    std::lock_guard lock(managerLock_);
    if (manager_) manager_->Stop(port);
}

void ClassicController::RemoteOptionsStored(const std::string& port) { view_.ShowClientOptions(port); }

std::vector<PortProgress> ClassicController::RunningProgress() const {
    std::vector<PortProgress> progress;
    if (!manager_) return progress;
    for (const ClassicJobStatus& job : manager_->Running()) progress.push_back({job.port, job.view.progress});
    return progress;
}

void ClassicController::Shutdown(bool force) {
    if (shutDown_) return;
    // The window's Exit ends its station: the jobs are stopped and journaled.
    const bool station = station_ && SimultaneousMode() && !console_;
    if (!force && !station && (windowPort_ || SimultaneousMode() || remoteClient_)) return;
    // Jobs still running (a remote client's, after it left) are stopped and
    // still reported, so that no end is lost; a station starts no more.
    stationStopping_ = true;
    if (manager_ && manager_->Count() > 0) {
        manager_->Stop(kAllPorts);
        while (manager_->Count() > 0)
            if (const std::optional<ClassicEvent> event = events_.Wait(10)) HandleEvent(*event);
    }
    {
        std::lock_guard lock(managerLock_);
        manager_.reset();
    }
    view_.StoreInto(settings_);
    if (!console_ || commandLine_.Has(std::string(kSaveSettingsOption))) {
        SaveSettings();
        ApplyAssociations();
    }
    view_.Close();
    shutDown_ = true;
}

// The four boxes of the General page, applied at quitting as their group
// says; the files open with this program's own desktop file.
void ClassicController::ApplyAssociations() const {
    const Association extensions[] = {{"bin", settings_.binAssociation},
                                      {"qpb", settings_.qpbAssociation},
                                      {"e2p", settings_.e2pAssociation},
                                      {"cus", settings_.cusAssociation}};
    ostrel::ApplyAssociations(extensions, kClassicAssociations, productName_, ProgramPath());
}

// A file that could not be parsed at start-up is never replaced.
void ClassicController::SaveSettings() {
    const std::optional<std::string> problem = SaveOverSettingsFile(
        settingsFile_, iniPath_, [&](std::string* error) { return settings_.Save(iniPath_, error); });
    if (!problem) return;
    settingsNotSaved_ = true;
    view_.ShowWarning(*problem);
}

}  // namespace ostrel::classic
