// One upload job: boot, install the uploader, open the session and read a
// region of the module's memory into a file. It shares the download
// thread's run, status, result readers and end; the port stays open until
// the owner deletes the thread.
#pragma once

#include "jobs/cvDownloadThread.h"

namespace ostrel {

class cvUploadThread : public cvDownloadThread {
public:
    cvUploadThread(JobEventSink& events, JobServices services);
    ~cvUploadThread() override;

protected:
    void RunJob(StatusReporter& reporter) override;
    OutcomeRules Rules() const override { return OutcomeRules::Upload; }
    void End() override;
};

}  // namespace ostrel
