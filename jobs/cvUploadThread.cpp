#include "jobs/cvUploadThread.h"

#include "core/Exceptions.h"
#include "jobs/JobPause.h"
#include "jobs/JobStepReporter.h"
#include "jobs/StatusReporter.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/cvTargetLink.h"
#include "link/install/Installation.h"

namespace ostrel {
namespace {


}  // namespace

cvUploadThread::cvUploadThread(JobEventSink& events, JobServices services)
    : cvDownloadThread("cvUploadThread", events, std::move(services)) {}

cvUploadThread::~cvUploadThread() {
    RequestStop();
    Join();
}

int cvUploadThread::Run() {
    if (!HasJob()) return -1;
    cvParameterSet::CurrentScope currentVariables(Variables());
    StatusReporter reporter(Status(), [this] { PostStarted(); });
    reporter.MakeCurrent();
    PostStarted();

    // A failure that says what went wrong (the upload file's path and the
    // system's reason, a boot failure) keeps that as the result's detail.
    bool saysWhy = false;
    try {
        RunJob(reporter);
    } catch (const cvVerboseRuntimeException&) {
        Fail(std::current_exception(), false);
        saysWhy = true;
    } catch (...) {
        Fail(std::current_exception(), false);
    }
    RecordPhases();
    // The end goes out without the name lock; otherwise the result line of
    // an upload carries no detail. The port stays open until the manager
    // deletes the thread, so no pause is needed before returning.
    PostEnded();
    if (!saysWhy) Status().SetDetail("");
    return 0;
}

void cvUploadThread::RunJob(StatusReporter& reporter) {
    ThrowSetUpFailure();
    cvTargetLink& link = OpenLink();
    JobBootEnvironment environment(link, reporter, Services().timeouts);
    bootAndInstall(link, Job(), true, environment);
    JobStepReporter steps(reporter);
    cvCommandChannel commands(link, &steps, environment.timeouts().command);
    if (!DownloaderHandshake(link, Job().rate, HandshakeMode(Job()), environment)) {
        SetExitCode(code::kSessionFailed);
        return;
    }
    JobSession session{link, commands, Job(), Variables(), reporter, steps, environment.timeouts()};
    Services().upload(session);
    SetExitCode(0);
}

}  // namespace ostrel
