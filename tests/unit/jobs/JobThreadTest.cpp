#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "jobs/cvDownloadThread.h"
#include "jobs/cvUploadThread.h"
#include "package/archive/Sources.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WideTimeouts.h"

namespace ostrel {
namespace {

class WaitingEvents : public JobEventSink {
public:
    void PostEvent(const JobEvent& event) override {
        std::lock_guard lock(lock_);
        types_.push_back(event.type);
        posted_.notify_all();
    }
    // Waits until `type` was posted; false after a few seconds.
    bool WaitFor(int type) {
        std::unique_lock lock(lock_);
        return posted_.wait_for(lock, std::chrono::seconds(20),
                                [&] { return std::find(types_.begin(), types_.end(), type) != types_.end(); });
    }
    std::vector<int> Types() {
        std::lock_guard lock(lock_);
        return types_;
    }

private:
    std::mutex lock_;
    std::condition_variable posted_;
    std::vector<int> types_;
};

class JobThreadTest : public ::testing::Test {
protected:
    JobThreadTest() { SetModuleDirectory(std::filesystem::path(OSTREL_BUILTINS).parent_path().string()); }

    // The production services with limits widened for a loaded machine.
    static JobServices Services() {
        JobServices services = JobServices::Default();
        services.timeouts = test::WideTimeouts();
        return services;
    }

    // Polls until `done` holds or the job has ended.
    template <typename Condition>
    static void WaitWhileRunning(const cvDownloadThread& job, Condition done) {
        while (!done() && job.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    DownloadOptions Options(const std::string& port) {
        DownloadOptions options;
        options.port = port;
        options.rate = "115200";
        options.workingDir = dir_.path().string();
        return options;
    }

    test::TempDir dir_{"job-thread"};
    WaitingEvents events_;
};

TEST_F(JobThreadTest, APortThatCannotBeOpenedEndsTheJobWithItsCode) {
    cvDownloadThread job(events_, Services());
    job.SetJob(Options(dir_.file("no-such-tty")));
    ASSERT_TRUE(job.StartJob());
    ASSERT_TRUE(events_.WaitFor(kJobEndedEvent));
    EXPECT_EQ(job.Stop(-1), std::make_pair(true, 0));
    EXPECT_EQ(job.ExitCode(), 20);
    EXPECT_EQ(job.Progress(), 0);
    EXPECT_EQ(events_.Types(), (std::vector<int>{kJobStartedEvent, kJobEndedEvent}));
    EXPECT_FALSE(job.HasLink());  // the port is closed before the end is posted
}

// Whatever the set-up throws fails the job itself, before its port opens
// (it would otherwise end with 20: the port does not exist).
TEST_F(JobThreadTest, AClientVariableThatClashesWithAJobVariableFailsTheJob) {
    for (bool upload : {false, true}) {
        WaitingEvents events;
        std::unique_ptr<cvDownloadThread> job = upload ? std::make_unique<cvUploadThread>(events, Services())
                                                       : std::make_unique<cvDownloadThread>(events, Services());
        DownloadOptions options = Options(dir_.file("no-such-tty"));
        options.strParams["ERROR_LINE"] = "x";
        job->SetJob(options);
        ASSERT_TRUE(job->StartJob());
        ASSERT_TRUE(events.WaitFor(kJobEndedEvent));
        job->Stop(-1);
        EXPECT_EQ(job->ExitCode(), 153) << upload;
        EXPECT_EQ(events.Types(), (std::vector<int>{kJobStartedEvent, kJobEndedEvent}));
        // A failure that says why keeps that as the detail, an upload's too.
        EXPECT_EQ(job->DetailText(), "ERROR_LINE already exists") << upload;
    }
}

TEST_F(JobThreadTest, AJobWithoutOptionsEndsAtOnce) {
    cvUploadThread job(events_, Services());
    ASSERT_TRUE(job.StartJob());
    EXPECT_EQ(job.Stop(-1), std::make_pair(true, -1));
    EXPECT_TRUE(events_.Types().empty());
}

class SimulatedModuleTest : public JobThreadTest {
protected:
    test::SimProcess sim_{{"--personality", "boot-rom", "--family", "8", "--builtins", OSTREL_BUILTINS}};
};

TEST_F(SimulatedModuleTest, AnAbortBeforeThePortIsOpenStillStopsTheJob) {
    cvDownloadThread job(events_, Services());
    job.SetJob(Options(sim_.url()));
    ASSERT_TRUE(job.StartJob());
    job.RequestStop();  // may come before the link exists: the new link is stopped at once
    EXPECT_EQ(job.Stop(-1), std::make_pair(true, 0));
    EXPECT_EQ(job.ExitCode(), 1);
    EXPECT_EQ(events_.Types(), (std::vector<int>{kJobStartedEvent}));  // no end event after an abort
}

TEST_F(SimulatedModuleTest, ASuccessfulJobKeepsThePortUntilReleased) {
    DownloadOptions options = Options(sim_.url());
    options.waitAfterSuccess = true;
    options.intParams["BATCH"] = 12;
    options.guiMode = true;  // its success line marks the end of the work
    cvDownloadThread job(events_, Services());
    job.SetJob(options);
    ASSERT_TRUE(job.StartJob());
    // The target's variables arrive while the job runs.
    WaitWhileRunning(job, [&] { return job.IsBootOk(); });
    EXPECT_TRUE(job.IsBootOk());
    EXPECT_EQ(job.FlashName(), "SIMFLASH 32MBIT");
    std::int32_t batch = 0;
    EXPECT_TRUE(job.GetIntVariable("BATCH", batch));
    EXPECT_EQ(batch, 12);

    // Done, yet still holding the port and not reporting its end.
    WaitWhileRunning(job, [&] { return job.DetailText().starts_with("Download completed on "); });
    EXPECT_TRUE(job.IsRunning());
    const std::vector<int> types = events_.Types();
    EXPECT_EQ(std::count(types.begin(), types.end(), kJobEndedEvent), 0);
    EXPECT_TRUE(job.HasLink());
    EXPECT_EQ(job.ExitCode(), 0);
    job.RequestStop();
    EXPECT_EQ(job.Stop(-1), std::make_pair(true, 0));
    EXPECT_FALSE(job.HasLink());
    EXPECT_EQ(job.ExitCode(), 0);
}

// A downloader that refuses the job's speed ends either kind of job with
// 23 alone: no failure is recorded, and the port is still released.
TEST_F(JobThreadTest, ASessionThatCannotBeOpenedEndsTheJobWith23) {
    test::SimProcess sim(
        {"--personality", "boot-rom", "--family", "8", "--builtins", OSTREL_BUILTINS, "--reply", "0x51=fail"});
    for (bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        WaitingEvents events;
        std::unique_ptr<cvDownloadThread> job = upload ? std::make_unique<cvUploadThread>(events, Services())
                                                       : std::make_unique<cvDownloadThread>(events, Services());
        job->SetJob(Options(sim.url()));
        ASSERT_TRUE(job->StartJob());
        ASSERT_TRUE(events.WaitFor(kJobEndedEvent));
        job->Stop(-1);
        EXPECT_EQ(job->ExitCode(), 23);
        EXPECT_FALSE(job->HasFailed());
        EXPECT_EQ(job->DetailText(), "");
        EXPECT_FALSE(job->IsBootOk());  // no package ran
        EXPECT_EQ(events.Types(), (std::vector<int>{kJobStartedEvent, kJobEndedEvent}));
    }
}

// The user's program runs in RAM once installed: the job succeeds there,
// without a session or a package.
TEST_F(JobThreadTest, ARamJobEndsWithSuccessOnceTheProgramIsInstalled) {
    const std::string application = dir_.write("app.bin", std::string(70, '\x5A'));
    test::SimProcess sim(
        {"--personality", "boot-rom", "--family", "8", "--builtins", OSTREL_BUILTINS, "--expect-ram-app", application});
    DownloadOptions options = Options(sim.url());
    options.binFiles = {"app.bin"};
    options.downloadPlace = kPlaceExternalRam;
    cvDownloadThread job(events_, Services());
    job.SetJob(options);
    ASSERT_TRUE(job.StartJob());
    ASSERT_TRUE(events_.WaitFor(kJobEndedEvent));
    job.Stop(-1);
    EXPECT_EQ(job.ExitCode(), 0);
    EXPECT_FALSE(job.HasFailed());
    EXPECT_EQ(job.Progress(), 0);
    EXPECT_FALSE(job.IsBootOk());
}

}  // namespace
}  // namespace ostrel
