// A job thread without a module, for tests of the code that starts, stops
// and collects jobs.
#pragma once

#include <optional>

#include "jobs/cvDownloadThread.h"

namespace ostrel::test {

// A job that either ends by itself with a chosen code, or runs until its
// owner stops it (then code 1, and no end event, as an abort does).
class FakeJob : public cvDownloadThread {
public:
    FakeJob(JobEventSink& events, std::optional<ErrorCode> endsWith)
        : cvDownloadThread(events, JobServices{}), endsWith_(endsWith) {}
    ~FakeJob() override {
        RequestStop();
        Join();
    }
    DownloadOptions seen;

protected:
    int Run() override {
        if (endsWith_) {
            SetExitCode(*endsWith_);
        } else {
            while (WaitCommand(-1) != kCommandContinue) {
            }
            SetExitCode(Status().notifyOwner ? 0 : 1);
        }
        Status().SetStatus("done");
        PostEnded();
        return 0;
    }

private:
    std::optional<ErrorCode> endsWith_;
};

}  // namespace ostrel::test
