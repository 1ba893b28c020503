/*
 * Turns a request for a port into a running job thread and later takes that thread down again.
 * Start settles the options, runs the checks and puts the thread into running_. Ended and stopped
 * jobs both go through Collect, which takes the entry out, waits for the thread and then reports
 * its result to the owner. The per-port queries look the job up in running_ and give a fixed
 * answer when there is none, while the setters change only the prepared records in clientRecords_.
 */
#include "jobs/DownloadManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

#include "core/Diagnostics.h"
#include "core/Messages.h"
#include "jobs/SettingsOptions.h"
#include "jobs/cvUploadThread.h"
#include "package/archive/Sources.h"
#include "settings/AppSettings.h"
#include "settings/PortMap.h"

namespace ostrel {
namespace {

std::unique_ptr<cvDownloadThread> MakeJobThread(bool upload, JobEventSink& events, JobServices services) {
    if (upload) return std::make_unique<cvUploadThread>(events, std::move(services));
    return std::make_unique<cvDownloadThread>(events, std::move(services));
}

}  // namespace

DownloadManager::DownloadManager(DownloadOwner& owner, const AppSettings& settings, std::string moduleDir,
                                 JobEventSink& events, JobServices services)
    : owner_(owner),
      settings_(settings),
      moduleDir_(std::move(moduleDir)),
      events_(events),
      services_(std::move(services)),
      makeThread_(MakeJobThread) {}

// The controller never shuts down while jobs run; should any be left, they
// are stopped without being reported.
DownloadManager::~DownloadManager() {
    // Every thread is asked before the first is destroyed, so the later ones get their request
    // without waiting for the earlier ones to go.
    for (auto& thread : running_) thread->RequestStop();
    running_.clear();
}

DownloadOptions DownloadManager::OptionsFor(const std::string& port, bool fromSettings) {
    DownloadOptions options = AutomationOrSettingsOptions(port, fromSettings);
    // Set after the source is chosen, so jobs from the settings and from automation both carry the
    // station state as it is at this start.
    options.station = station_;
    options.operatorPrompt = operatorPrompt_;
    return options;
}

DownloadOptions DownloadManager::AutomationOrSettingsOptions(const std::string& port, bool fromSettings) {
    if (fromSettings) return FillFromSettings(settings_, port);
    if (DownloadOptions* own = clientRecords_.Find(port)) return FillFromAutomation(*own, port);
    // The all-ports record always downloads to flash and never uploads.
    DownloadOptions options = FillFromAutomation(clientRecords_.DefaultRecord(), port);
    // These lines change the local copy, so the default record itself keeps its values.
    options.downloadPlace = 0;
    options.doNotSendTerminalData = false;
    options.upload = false;
    options.uploadDirectory.clear();
    options.uploadFileName.clear();
    options.startPlugin = false;
    options.strParams.clear();
    options.intParams.clear();
    return options;
}

// Both checks read the settings, whatever the source of the job.
ErrorCode DownloadManager::PreCheck() const {
    // With an error code the filesystem calls do not throw; a path that cannot be examined counts
    // as missing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(BuiltinArchivePath(dataDir_.empty() ? moduleDir_ : dataDir_), error)) {
        if (owner_.WindowDownloadRunning())
            owner_.ShowDetail("Check your installation, the builtin package is missing");
        return code::kMissingDownloader;
    }
    if (settings_.upload && !std::filesystem::is_directory(settings_.uploadDirectory, error))
        return code::kUploadDirectoryMissing;
    return 0;
}

// A port stays busy until its job is collected, even if the thread's body has already returned. A
// refusal is only returned to the caller and never reaches DownloadFinished.
ErrorCode DownloadManager::Start(const std::string& port, bool fromSettings) {
    if (IsBusy(port)) return code::kPortBusy;
    const DownloadOptions options = OptionsFor(port, fromSettings);
    if (const ErrorCode refused = PreCheck()) return refused;

    std::unique_ptr<cvDownloadThread> thread;
    try {
        // A factory that throws and one that returns null end in the same refusal, before anything
        // is registered.
        thread = makeThread_(options.upload, events_, services_);
    } catch (const std::exception& e) {
        DebugOutput(std::string("Cannot create the job thread: ") + e.what());
    }
    if (!thread) return code::kThreadNotAllocated;
    cvDownloadThread* job = thread.get();
    // Registered before it starts, so that Find already sees the job once it runs. The raw pointer
    // is taken first because the move empties `thread`.
    running_.push_back(std::move(thread));
    job->SetJob(options);
    if (!job->StartJob()) {
        // Relies on the job still being the last entry; removing it destroys the thread and frees
        // the port for another try.
        running_.pop_back();
        return code::kThreadNotStarted;
    }
    owner_.BeginMonitoring();
    std::this_thread::yield();
    return code::kSuccess;
}

// The argument is only compared with the entries until one matches, so an unregistered job gives
// null without being read.
std::unique_ptr<cvDownloadThread> DownloadManager::Collect(cvDownloadThread* thread) {
    auto entry = std::find_if(running_.begin(), running_.end(), [&](const auto& t) { return t.get() == thread; });
    if (entry == running_.end()) return nullptr;
    // Ownership is moved out first, as erasing the entry would otherwise destroy the thread. With
    // the entry gone before the report, IsBusy is already false for this port inside
    // DownloadFinished.
    std::unique_ptr<cvDownloadThread> owned = std::move(*entry);
    running_.erase(entry);

    owned->RequestStop();
    try {
        // Waits without limit, so the codes and texts read below come from a job that has
        // finished.
        owned->Stop(-1);
    } catch (const CThreadException& e) {
        // A failed stop does not end the collecting: the text is shown unless empty, and the
        // result is still reported.
        if (*e.what()) owner_.ShowDetail(e.what());
    }
    // The wait flag holds for one job; a client must call SetWaiting again for the next.
    if (DownloadOptions* record = clientRecords_.Find(owned->PortName())) record->waitAfterSuccess = false;

    const std::string line = FormatResultLine(owned->ErrorLine(), owned->ExitCode(), owned->PortNumber(),
                                              owned->StatusText(), owned->DetailText());
    DebugOutput(line);
    // Find no longer returns this job, so finishing_ is how the owner can reach it during the
    // callback.
    finishing_ = owned.get();
    owner_.DownloadFinished(owned->PortName(), owned->ExitCode(), line);
    finishing_ = nullptr;
    return owned;
}

// The returned owner is dropped, which destroys the thread here.
void DownloadManager::OnJobEnded(cvDownloadThread* thread) { Collect(thread); }

void DownloadManager::Stop(const std::string& port) {
    std::vector<cvDownloadThread*> targets;
    if (port == kAllPorts) {
        // The pointers are collected first because Collect erases from running_ and would
        // invalidate the iterators. Jobs started on COM3 and then COM5 are stopped as COM5, COM3.
        for (auto it = running_.rbegin(); it != running_.rend(); ++it) targets.push_back(it->get());
    } else if (cvDownloadThread* thread = Find(port)) {
        targets.push_back(thread);
    }
    for (cvDownloadThread* thread : targets) {
        thread->RequestStop();
        std::unique_ptr<cvDownloadThread> collected = Collect(thread);
        std::this_thread::yield();
        collected.reset();
    }
}

cvDownloadThread* DownloadManager::Find(const std::string& port) const {
    // The comparison is exact, case included, so "com3" does not find a job named "COM3".
    for (const auto& thread : running_)
        if (thread->PortName() == port) return thread.get();
    return nullptr;
}

bool DownloadManager::IsBootOk(const std::string& port) const {
    const auto* t = Find(port);
    return t && t->IsBootOk();
}

std::string DownloadManager::FlashName(const std::string& port) const {
    const auto* t = Find(port);
    return t ? t->FlashName() : "Unknown";
}

std::int32_t DownloadManager::FlashId(const std::string& port) const {
    const auto* t = Find(port);
    return t ? t->FlashId() : 0;
}

std::int32_t DownloadManager::FlashSize(const std::string& port) const {
    const auto* t = Find(port);
    return t ? t->FlashSize() : 0;
}

std::int32_t DownloadManager::RamSize(const std::string& port) const {
    const auto* t = Find(port);
    return t ? t->RamSize() : 0;
}

bool DownloadManager::IsOver(const std::string& port) const {
    const auto* t = Find(port);
    // No job counts as over, so a client that polls also gets true once the job has been
    // collected.
    return !t || t->WaitsForDeparture();
}

int DownloadManager::Progress(const std::string& port) const {
    const auto* t = Find(port);
    return t ? t->Progress() : 0;
}

bool DownloadManager::HasIntVariable(const std::string& port, const std::string& name) const {
    const auto* t = Find(port);
    return t && t->HasIntVariable(name);
}

bool DownloadManager::GetIntVariable(const std::string& port, const std::string& name, std::int32_t& value) const {
    const auto* t = Find(port);
    // Without a job, `value` is left as it was.
    return t && t->GetIntVariable(name, value);
}

bool DownloadManager::HasStrVariable(const std::string& port, const std::string& name) const {
    const auto* t = Find(port);
    return t && t->HasStrVariable(name);
}

bool DownloadManager::GetStrVariable(const std::string& port, const std::string& name, std::string& value) const {
    const auto* t = Find(port);
    return t && t->GetStrVariable(name, value);
}

bool DownloadManager::HasMessage(const std::string& port) const {
    const auto* t = Find(port);
    return t && t->HasMessage();
}

std::string DownloadManager::FetchMessage(const std::string& port) {
    auto* t = Find(port);
    return t ? t->FetchMessage() : std::string();
}

void DownloadManager::SetIntParam(const std::string& port, const std::string& name, std::int32_t value) {
    // The value goes into the prepared options, not into a running job. A port without a record of
    // its own ignores it; the all-ports record does not step in.
    if (DownloadOptions* record = clientRecords_.Find(port)) record->intParams[name] = value;
}

void DownloadManager::SetStrParam(const std::string& port, const std::string& name, const std::string& value) {
    if (DownloadOptions* record = clientRecords_.Find(port)) record->strParams[name] = value;
}

void DownloadManager::DefineStartPlugin(const std::string& port, const std::string& path) {
    if (DownloadOptions* record = clientRecords_.Find(port)) {
        record->startPlugin = true;
        record->startPluginPath = path;
    }
}

void DownloadManager::SetWaiting(const std::string& port) {
    if (DownloadOptions* record = clientRecords_.Find(port)) record->waitAfterSuccess = true;
}

void DownloadManager::SetResetDelay(const std::string& port, int milliseconds) {
    if (DownloadOptions* record = clientRecords_.Find(port)) record->resetDelay = milliseconds;
}

std::vector<int> DownloadManager::ListPorts() const {
    std::vector<int> numbers;
    for (const std::string& name : PortMap(moduleDir_).availablePorts()) numbers.push_back(PortNumberOf(name));
    return numbers;
}

std::unique_ptr<VigilTool> DownloadManager::ReachVigil() const {
    // The connector is tested because calling an empty std::function throws.
    if (!vigilConnector_ || !VigilRunning()) return nullptr;
    return vigilConnector_();
}

bool DownloadManager::VigilDetach(int portNumber) {
    std::unique_ptr<VigilTool> tool = ReachVigil();
    if (!tool) return false;
    std::string port = tool->port();
    // Upper-cased so that a tool on "com5" matches port number 5. The unsigned char keeps negative
    // values away from toupper, where they are undefined.
    std::transform(port.begin(), port.end(), port.begin(), [](unsigned char c) { return std::toupper(c); });
    if (port != "COM" + std::to_string(portNumber) || !tool->connected()) return false;
    tool->disconnect();
    // True only when a connection was really cut, not when the tool was idle or on another port.
    return true;
}

void DownloadManager::VigilAttach() {
    std::unique_ptr<VigilTool> tool = ReachVigil();
    if (tool && !tool->connected()) tool->connect();
}

}  // namespace ostrel
