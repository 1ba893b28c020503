#include "jobs/cvUploadThread.h"

#include "jobs/DownloaderSession.h"
#include "jobs/JobPause.h"
#include "jobs/JobStepReporter.h"
#include "jobs/StatusReporter.h"

namespace ostrel {

cvUploadThread::cvUploadThread(JobEventSink& events, JobServices services)
    : cvDownloadThread("cvUploadThread", events, std::move(services)) {}

cvUploadThread::~cvUploadThread() {
    RequestStop();
    Join();
}

void cvUploadThread::RunJob(StatusReporter& reporter) {
    cvTargetLink& link = OpenLink();
    JobBootEnvironment environment(link, reporter, Services().timeouts);
    JobStepReporter steps(reporter);
    DownloaderSession session(link, Job(), Variables(), true, environment, steps);
    Services().upload(session.Context());
    SetExitCode(0);
}

// The end goes out without the name lock; otherwise the result line of an
// upload carries no detail, unless its failure said what went wrong (the
// upload file's path and the system's reason, a boot failure). The port
// stays open until the manager deletes the thread, so no pause is needed
// before returning.
void cvUploadThread::End() {
    PostEnded();
    if (!FailureSaysWhy()) Status().SetDetail("");
}

}  // namespace ostrel
