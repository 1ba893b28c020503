#include "jobs/cvDownloadThread.h"

#include <chrono>
#include <thread>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "core/JobOutcome.h"
#include "core/LocalTime.h"
#include "core/Messages.h"
#include "jobs/DownloaderSession.h"
#include "jobs/JobPause.h"
#include "jobs/JobStepReporter.h"
#include "jobs/StatusReporter.h"
#include "jobs/WatchingHost.h"
#include "link/boot/BootSequence.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/cvTargetLink.h"
#include "link/port/cvSerialPort.h"
#include "link/upload/FlashVerifier.h"
#include "link/install/Installation.h"
#include "package/archive/Sources.h"
#include "package/bridge/BinaryFileHeaders.h"
#include "package/interp/DefaultPackage.h"
#include "package/interp/JobVariables.h"
#include "package/interp/PackageHost.h"
#include "package/interp/cvPackageRunner.h"

namespace ostrel {
namespace {

// The port is closed before the end is announced, and the manager frees the
// port for the next job only once this thread has returned: the pause keeps
// the module's lines down for at least this long between two jobs on one
// port, however fast a client starts the next one.
constexpr int kEndPauseMs = 133;
constexpr int kDefaultResetDelayMs = 7000;

// The package: "control" of the job's package archive, or the one made
// from the job's options.
std::string PackageText(const JobContext& job) {
    if (job.hasPackageFile) return ReadAll(*OpenArchiveMember(job.packagePath, "control"));
    BinaryFileHeaders headers;
    return GenerateDefaultPackage(job, headers);
}

std::string LocalDateTime() { return LocalTimeText("%A, %B %d, %Y %H:%M:%S"); }

}  // namespace

cvDownloadThread::cvDownloadThread(JobEventSink& events, JobServices services)
    : cvDownloadThread("cvDownloadThread", events, std::move(services)) {}

cvDownloadThread::cvDownloadThread(std::string name, JobEventSink& events, JobServices services)
    : CThread(std::move(name), true, true), events_(events), services_(std::move(services)) {}

cvDownloadThread::~cvDownloadThread() {
    RequestStop();
    Join();
}

// A client's variable that clashes with a job variable (or anything else
// the set-up throws) does not end the caller: the job starts, and fails at
// once with what was thrown.
void cvDownloadThread::SetJob(const DownloadOptions& options) {
    portName_ = options.port;
    waitAfterSuccess_ = options.waitAfterSuccess;
    station_ = options.station;
    operatorPrompt_ = options.operatorPrompt;
    variables_ = std::make_unique<SharedParameterSet>();
    jobGiven_ = true;
    try {
        job_.emplace(options);
        job_->waitForModule = station_;
        ForEachParam(options, *variables_);
        DefineJobVariables(*variables_, *job_);
    } catch (...) {
        setUpFailure_ = std::current_exception();
    }
}

bool cvDownloadThread::StartJob() {
    try {
        Start();
        return true;
    } catch (const CThreadException& e) {
        if (*e.what()) DebugOutput(e.what());
        return false;
    }
}

void cvDownloadThread::RequestStop() {
    status_.notifyOwner = false;
    PostCommand(kCommandContinue);
    std::lock_guard lock(linkLock_);
    stopRequested_ = true;
    if (link_) link_->stop();
}

bool cvDownloadThread::HasLink() const {
    std::lock_guard lock(linkLock_);
    return link_ != nullptr;
}

// A port that cannot be opened leaves its reason in the detail text, so
// that the result line says what happened.
cvTargetLink& cvDownloadThread::OpenLink() {
    std::unique_ptr<cvSerialPort> port;
    try {
        port = std::make_unique<cvSerialPort>(job_->port, job_->rate);
    } catch (const cvPortUnavailableException&) {
        status_.SetDetail(job_->port + ": " + std::to_string(job_->rate) + " is not a serial speed");
        throw;
    }
    port->askLowLatency(!job_->leaveLatencyAlone);
    if (!port->open()) {
        status_.SetDetail(port->lastError());
        DebugOutput(port->lastError());
        throw cvPortUnavailableException();
    }
    auto link = std::make_unique<cvTargetLink>(std::move(port), status_.bytesSent);
    link->setDefaultTimeout(services_.timeouts.linkDefaultMs);
    std::lock_guard lock(linkLock_);
    link_ = std::move(link);
    if (stopRequested_) link_->stop();
    return *link_;
}

void cvDownloadThread::CloseLink() {
    RecordPhases();
    std::unique_ptr<cvTargetLink> closing;
    {
        std::lock_guard lock(linkLock_);
        closing = std::move(link_);
    }
}

// The phases end where the job's work ends: before a wait for the owner and
// before the port closes.
void cvDownloadThread::RecordPhases() {
    std::lock_guard lock(linkLock_);
    if (!link_) return;
    link_->port().finishPhases();
    phases_ = link_->port().phases().records();
}

std::vector<PhaseRecord> cvDownloadThread::Phases() const {
    std::lock_guard lock(linkLock_);
    return phases_;
}

int cvDownloadThread::PortNumber() const { return PortNumberOf(portName_); }

int cvDownloadThread::ErrorLine() const {
    std::int32_t line = 0;
    return GetIntVariable("ERROR_LINE", line) ? line : 0;
}

std::string cvDownloadThread::FlashName() const {
    std::string name;
    GetStrVariable("FLASH_NAME", name);
    return name;
}

std::int32_t cvDownloadThread::FlashSize() const {
    std::int32_t value = 0;
    GetIntVariable("FLASH_SIZE", value);
    return value;
}

std::int32_t cvDownloadThread::FlashId() const {
    std::int32_t value = 0;
    GetIntVariable("FLASH_ID", value);
    return value;
}

std::int32_t cvDownloadThread::RamSize() const {
    std::int32_t value = 0;
    GetIntVariable("RAM_SIZE", value);
    return value;
}

bool cvDownloadThread::HasIntVariable(const std::string& name) const {
    return variables_ && variables_->hasInteger(name);
}

bool cvDownloadThread::GetIntVariable(const std::string& name, std::int32_t& value) const {
    return variables_ && variables_->readInteger(name, value);
}

bool cvDownloadThread::HasStrVariable(const std::string& name) const {
    return variables_ && variables_->hasString(name);
}

bool cvDownloadThread::GetStrVariable(const std::string& name, std::string& value) const {
    return variables_ && variables_->readString(name, value);
}

void cvDownloadThread::PostStarted() { events_.PostEvent({kJobStartedEvent, PortNumber(), nullptr}); }

void cvDownloadThread::PostEnded() {
    if (status_.notifyOwner) events_.PostEvent({kJobEndedEvent, PortNumber(), this});
}

void cvDownloadThread::Fail(std::exception_ptr error) {
    failed_ = true;
    const JobOutcome outcome = OutcomeOf(error, Rules());
    failureSaysWhy_ = outcome.saysWhy;
    if (outcome.resetsProgress) status_.progress = 0;
    exitCode_ = outcome.code;
    if (outcome.detail) status_.SetDetail(*outcome.detail);
    if (outcome.diagnostic) DebugOutput(*outcome.diagnostic);
}

int cvDownloadThread::Run() {
    if (!jobGiven_) return -1;
    cvParameterSet::CurrentScope currentVariables(*variables_);
    StatusReporter reporter(status_, [this] { PostStarted(); });
    reporter.MakeCurrent();
    PostStarted();

    try {
        if (setUpFailure_) std::rethrow_exception(setUpFailure_);
        RunJob(reporter);
    } catch (const cvSessionFailedException& e) {
        // The program in RAM never answered: the code alone says so.
        exitCode_ = e.code();
    } catch (...) {
        Fail(std::current_exception());
    }
    RecordPhases();
    End();
    return 0;
}

void cvDownloadThread::End() {
    if (waitAfterSuccess_ && exitCode_ == 0) WaitForRelease();
    if (station_ && bootOk_) WaitForDeparture();
    CloseLink();
    {
        // Download threads post their ends one at a time.
        NameLockScope lock(*this);
        PostEnded();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kEndPauseMs));
}

void cvDownloadThread::RunJob(StatusReporter& reporter) {
    cvTargetLink& link = OpenLink();
    JobBootEnvironment environment(link, reporter, services_.timeouts);
    if (job_->ramExternal || job_->ramInternal) {
        RunRamApplication(link, environment);
        return;
    }

    JobStepReporter steps(reporter);
    DownloaderSession session(link, *job_, *variables_, false, environment, steps);
    cvCommandChannel& commands = session.Commands();
    const std::string text = PackageText(*job_);

    std::unique_ptr<PackageHost> host = services_.makeHost(session.Context());
    // The target's variables (flash name and sizes) are known once its list
    // is read: the window shows them from then on.
    WatchingHost watched(*host, link.port(), [this, &reporter, &link] {
        dsrSeen_ = link.port().dsr();
        bootOk_ = true;
        reporter.AnnounceInfo();
    });
    if (job_->startPlugin) {
        watched.downloadFile(job_->startPluginPath);
        watched.runCommand({"Running startup function", "HOOK", "init", {}});
    }
    cvPackageRunner(text, *variables_, &watched, services_.prompts).run();

    FlashVerifier verifier(job_->port, steps.WrittenImages());
    if (job_->verify) verifier.checkValues(commands, steps);
    link.port().beginPhase("reset");
    commands.execute(cvCodeCommand(kCommandJobDone));
    if (job_->verify && !steps.WrittenImages().empty()) {
        if (verifier.needsReadBack()) {
            link.port().beginPhase("verify");
            ReadFlashBack(link, environment, steps, verifier);
        }
        reporter.SetStatus("Flash verified");
    }
    if (job_->waitReset) {
        reporter.SetStatus("Waiting for target reset...");
        PauseJob(link, job_->resetDelay > 0 ? job_->resetDelay : kDefaultResetDelayMs);
    }
    reporter.SetDetail(job_->guiMode ? "Download completed on " + LocalDateTime() : "");
    exitCode_ = 0;
}

// The user's own binary runs in RAM once installed: nothing more is sent.
// The job ends as every early end does, its progress back to 0 and its
// detail as the boot left it.
void cvDownloadThread::RunRamApplication(cvTargetLink& link, JobBootEnvironment& environment) {
    bootAndInstall(link, *job_, false, environment);
    status_.progress = 0;
    exitCode_ = 0;
}

// The reset sent the module back to its boot ROM: boot the uploader as an
// upload job does, compare, and reset the module again. A module that cannot
// be read back leaves the download unproven, which fails the job too.
void cvDownloadThread::ReadFlashBack(cvTargetLink& link, JobBootEnvironment& environment, JobStepReporter& steps,
                                     FlashVerifier& verifier) {
    const std::string unreadable = job_->port + ": the flash cannot be read back: ";
    // The module flashed is the one to read back: a station waits for no
    // other module here.
    job_->waitForModule = false;
    std::optional<DownloaderSession> session;
    try {
        session.emplace(link, *job_, *variables_, true, environment, steps);
    } catch (const cvBootException& e) {
        throw cvVerifyException(unreadable + e.message());
    } catch (const cvSessionFailedException&) {
        throw cvVerifyException(unreadable + "the uploader does not answer");
    }
    services_.readBack(session->Context(), verifier);
    session->Commands().execute(cvCodeCommand(kCommandJobDone));
    verifier.requireProven();
}

// A station's job keeps its connection until the module it flashed is
// gone, so that the next job cannot find the same module again: until DSR
// drops on a line that showed it, else until the operator says so. A stop
// ends the wait and leaves the job's result as it was.
void cvDownloadThread::WaitForDeparture() {
    constexpr int kDsrPollMs = 20;
    cvTargetLink* link = nullptr;
    {
        std::lock_guard lock(linkLock_);
        link = link_.get();
    }
    if (!link) return;
    // Whoever sees the job over sees whether it waits for the operator.
    waitsForOperator_ = !dsrSeen_;
    waitsForDeparture_ = true;
    // The job's result line ends with the status it had before the wait.
    const std::string status = status_.StatusText();
    if (!dsrSeen_) {
        status_.SetStatus(operatorPrompt_);
        WaitForRelease();
        waitsForOperator_ = false;
    } else {
        status_.SetStatus("Waiting for the module to be taken out");
        // A line that breaks meanwhile has no module on it any more.
        try {
            while (link->port().dsr()) PauseJob(*link, kDsrPollMs);
        } catch (const cvBaseException&) {
        }
    }
    status_.SetStatus(status);
}

// After success the port and the target's session stay open until the
// owner lets the job go on.
void cvDownloadThread::WaitForRelease() {
    while (WaitCommand(-1) != kCommandContinue) {
    }
}

}  // namespace ostrel
