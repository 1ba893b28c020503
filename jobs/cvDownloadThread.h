// One download job on one port, on its own thread: boot, install the
// downloader, open the session, run the package, reset, and turn whatever
// ended it into one result code. Its texts, numbers and variables stay
// readable from the main thread until the owner deletes it.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/DownloadOptions.h"
#include "core/ErrorCode.h"
#include "core/JobContext.h"
#include "core/JobOutcome.h"
#include "jobs/CThread.h"
#include "jobs/JobEvents.h"
#include "jobs/JobServices.h"
#include "jobs/JobStatus.h"
#include "jobs/SharedParameterSet.h"
#include "link/port/PhaseLog.h"

namespace ostrel {

class cvTargetLink;
class FlashVerifier;
class JobBootEnvironment;
class JobStepReporter;
class StatusReporter;

class cvDownloadThread : public CThread {
public:
    cvDownloadThread(JobEventSink& events, JobServices services);
    ~cvDownloadThread() override;

    // Takes the job: its context, its variables (the client's extra ones,
    // then the job variables). What this throws is kept: the job then fails
    // with it as soon as it runs.
    void SetJob(const DownloadOptions& options);
    // Starts the thread; false when it could not be started (the reason
    // goes to the diagnostic output).
    bool StartJob();

    // The owner's side of the end and of an abort: no end event any more,
    // leave the wait after success, and cut every wait of the link short.
    void RequestStop();
    // The operator took the module out of a line without DSR: a station's
    // job waiting for that ends.
    void NextModule() { PostCommand(kCommandContinue); }
    bool WaitsForOperator() const { return waitsForOperator_.load(); }
    // A station's job whose download is over: it waits for its module to
    // leave (DSR drop or the operator's word).
    bool WaitsForDeparture() const { return waitsForDeparture_.load(); }

    const std::string& PortName() const { return portName_; }
    int PortNumber() const;
    ErrorCode ExitCode() const { return exitCode_.load(); }
    std::string StatusText() const { return status_.StatusText(); }
    std::string DetailText() const { return status_.DetailText(); }
    int Progress() const { return status_.progress.load(); }
    std::int32_t BytesSent() const { return status_.bytesSent.load(); }
    bool PartialFlash() const { return status_.partialFlash.load(); }
    int ErrorLine() const;
    std::string FlashName() const;
    std::int32_t FlashSize() const;
    std::int32_t FlashId() const;
    std::int32_t RamSize() const;
    bool IsBootOk() const { return bootOk_.load(); }
    // Set as the job's failure is being recorded, before its detail says
    // why: the result line that follows tells the rest.
    bool HasFailed() const { return failed_.load(); }
    // The failure that ended the job said what exactly went wrong.
    bool FailureSaysWhy() const { return failureSaysWhy_; }
    bool HasIntVariable(const std::string& name) const;
    bool GetIntVariable(const std::string& name, std::int32_t& value) const;
    bool HasStrVariable(const std::string& name) const;
    bool GetStrVariable(const std::string& name, std::string& value) const;
    bool HasMessage() const { return status_.HasMessage(); }
    std::string FetchMessage() { return status_.FetchMessage(); }
    bool HasLink() const;
    // The job's phases, complete once the job has closed its port.
    std::vector<PhaseRecord> Phases() const;

protected:
    cvDownloadThread(std::string name, JobEventSink& events, JobServices services);

    // The run of every job: announce the start, run the job's own work,
    // turn what ended it into the result, then end as the kind of job
    // ends. Each kind supplies the three steps below.
    int Run() override;
    // The job's work, from opening the port on; it sets the exit code when
    // it completes.
    virtual void RunJob(StatusReporter& reporter);
    // How a failure of the work is turned into the result.
    virtual OutcomeRules Rules() const { return OutcomeRules::Download; }
    // After the result is known: release the port and announce the end.
    virtual void End();

    // Shared by both job threads.
    const JobContext& Job() const { return *job_; }
    SharedParameterSet& Variables() { return *variables_; }
    JobStatus& Status() { return status_; }
    const JobServices& Services() const { return services_; }
    void SetExitCode(ErrorCode code) { exitCode_ = code; }
    // Opens the port; an abort that came first stops the new link at once.
    cvTargetLink& OpenLink();
    void PostEnded();

private:
    void CloseLink();
    void RecordPhases();
    // Records how the job failed: code, progress, detail and the
    // diagnostic line, under the job's rules.
    void Fail(std::exception_ptr error);
    void PostStarted();
    void RunRamApplication(cvTargetLink& link, JobBootEnvironment& environment);
    void ReadFlashBack(cvTargetLink& link, JobBootEnvironment& environment, JobStepReporter& steps,
                       FlashVerifier& verifier);
    void WaitForRelease();
    void WaitForDeparture();

    JobEventSink& events_;
    JobServices services_;
    std::optional<JobContext> job_;
    std::unique_ptr<SharedParameterSet> variables_;
    bool jobGiven_ = false;
    std::exception_ptr setUpFailure_;
    JobStatus status_;
    std::string portName_;
    std::atomic<ErrorCode> exitCode_{0};
    std::atomic<bool> bootOk_{false};
    std::atomic<bool> failed_{false};
    bool failureSaysWhy_ = false;
    bool waitAfterSuccess_ = false;
    bool station_ = false;
    std::string operatorPrompt_;
    std::atomic<bool> dsrSeen_{false};  // the line showed DSR once the module answered
    std::atomic<bool> waitsForOperator_{false};
    std::atomic<bool> waitsForDeparture_{false};

    // The link's stop (main thread) and its deletion (job thread) meet
    // under this lock.
    mutable std::mutex linkLock_;
    std::unique_ptr<cvTargetLink> link_;
    bool stopRequested_ = false;
    std::vector<PhaseRecord> phases_;
};

}  // namespace ostrel
