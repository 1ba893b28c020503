#include <gtest/gtest.h>

#include <mutex>

#include "jobs/DownloadManager.h"
#include "jobs/cvDownloadThread.h"
#include "settings/AppSettings.h"
#include "tests/support/FakeJob.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// Jobs post from their own threads while the test takes events from its thread, so both sides use
// the lock.
class RecordingEvents : public JobEventSink {
public:
    void PostEvent(const JobEvent& event) override {
        std::lock_guard lock(lock_);
        events_.push_back(event);
    }
    std::vector<JobEvent> Take() {
        std::lock_guard lock(lock_);
        // Leaves the list empty, so each event is handed out once and is handled after the lock is
        // released.
        return std::exchange(events_, {});
    }

private:
    std::mutex lock_;
    std::vector<JobEvent> events_;
};

class RecordingOwner : public DownloadOwner {
public:
    void DownloadFinished(const std::string& port, ErrorCode code, const std::string& line) override {
        ends.push_back({port, code, line});
    }
    void BeginMonitoring() override { ++monitoring; }
    bool WindowDownloadRunning() const override { return windowDownload; }
    void ShowDetail(const std::string& text) override { details.push_back(text); }

    struct End {
        std::string port;
        ErrorCode code;
        std::string line;
    };
    std::vector<End> ends;
    std::vector<std::string> details;
    int monitoring = 0;
    bool windowDownload = false;
};

class DownloadManagerTest : public ::testing::Test {
protected:
    DownloadManagerTest() {
        // The manager looks for this package before a start. Without it Start returns code 5, as a
        // test below shows.
        home_.write("builtins.qpf", "PK");
        manager_.SetThreadFactory([this](bool, JobEventSink& events, JobServices) {
            // nextEnd_ is read when the job is made, so a test must set it before calling Start.
            auto job = std::make_unique<test::FakeJob>(events, nextEnd_);
            // The manager owns the job and may destroy it, so these pointers serve only to tell
            // whether one was made.
            made_.push_back(job.get());
            return job;
        });
    }

    // Handles the end events that the jobs posted, as the main thread does.
    void DeliverEnds() {
        for (const JobEvent& event : events_.Take())
            if (event.type == kJobEndedEvent) manager_.OnJobEnded(event.thread);
    }
    // The port must still hold a job, since the result of Find is used unchecked. The job stays
    // findable after its thread ends because nothing collects it before its event is delivered.
    void WaitForEnd(const std::string& port) {
        while (manager_.Find(port)->IsRunning()) std::this_thread::yield();
    }

    test::TempDir home_{"manager"};
    AppSettings settings_;
    RecordingEvents events_;
    RecordingOwner owner_;
    // Must come after the owner, settings, home folder and events it is built from, so that it is
    // made after them and destroyed before them.
    DownloadManager manager_{owner_, settings_, home_.path().string(), events_};
    std::optional<ErrorCode> nextEnd_;  // none: the job runs until stopped
    std::vector<test::FakeJob*> made_;
};

TEST_F(DownloadManagerTest, ABusyPortIsRefusedAndItsJobLeftAlone) {
    EXPECT_EQ(manager_.Start("COM3", true), 0);
    EXPECT_EQ(manager_.Start("COM3", true), 2);
    EXPECT_EQ(manager_.Start("COM4", true), 0);
    EXPECT_EQ(manager_.RunningCount(), 2u);
    EXPECT_TRUE(manager_.Find("COM3")->IsRunning());
    EXPECT_EQ(owner_.monitoring, 2);
    manager_.Stop(kAllPorts);
}

TEST_F(DownloadManagerTest, PreChecksRefuseBeforeAnyThreadIsMade) {
    settings_.upload = true;
    settings_.uploadDirectory = home_.file("missing");
    EXPECT_EQ(manager_.Start("COM1", true), 7);
    // A pure automation download is refused too: the check reads the settings.
    EXPECT_EQ(manager_.Start("COM1", false), 7);

    std::filesystem::remove(home_.file("builtins.qpf"));
    owner_.windowDownload = true;
    EXPECT_EQ(manager_.Start("COM1", true), 5);
    EXPECT_EQ(owner_.details, (std::vector<std::string>{"Check your installation, the builtin package is missing"}));
    EXPECT_TRUE(made_.empty());
    EXPECT_TRUE(manager_.IsOver("COM1"));
}

TEST_F(DownloadManagerTest, AThreadThatCannotStartLeavesThePortFree) {
    manager_.SetThreadFactory([this](bool, JobEventSink& events, JobServices) {
        auto job = std::make_unique<test::FakeJob>(events, std::nullopt);
        job->SetJob(DownloadOptions{});
        job->Start();  // already running: the manager's start fails
        made_.push_back(job.get());
        return job;
    });
    EXPECT_EQ(manager_.Start("COM2", true), 4);
    EXPECT_FALSE(manager_.IsBusy("COM2"));
    EXPECT_EQ(owner_.monitoring, 0);
}

TEST_F(DownloadManagerTest, StopAllStopsTheLatestFirstAndReportsEachOnce) {
    for (const char* port : {"COM1", "COM2", "COM3"}) ASSERT_EQ(manager_.Start(port, true), 0);
    manager_.Stop(kAllPorts);
    ASSERT_EQ(owner_.ends.size(), 3u);
    EXPECT_EQ(owner_.ends[0].port, "COM3");
    EXPECT_EQ(owner_.ends[2].port, "COM1");
    for (const auto& end : owner_.ends) EXPECT_EQ(end.code, 1);
    EXPECT_EQ(owner_.ends[0].line, "[ERR 000001@03] Process was aborted by user (done)");
    EXPECT_EQ(manager_.RunningCount(), 0u);
    DeliverEnds();  // an abort posts no end
    EXPECT_EQ(owner_.ends.size(), 3u);
}

TEST_F(DownloadManagerTest, AnAbortThatMeetsAJobEndingByItselfReportsOnce) {
    nextEnd_ = 0;
    ASSERT_EQ(manager_.Start("COM5", true), 0);
    WaitForEnd("COM5");  // its end event is queued, not yet handled
    manager_.Stop("COM5");
    DeliverEnds();  // the stale end event names a thread that is gone
    ASSERT_EQ(owner_.ends.size(), 1u);
    EXPECT_EQ(owner_.ends[0].code, 0);
    EXPECT_EQ(manager_.Start("COM5", true), 0);
    manager_.Stop("COM5");
}

TEST_F(DownloadManagerTest, AJobEndingByItselfIsCollectedThroughItsEndEvent) {
    nextEnd_ = 140;
    ASSERT_EQ(manager_.Start("COM7", true), 0);
    WaitForEnd("COM7");
    EXPECT_TRUE(manager_.IsBusy("COM7"));  // busy until collected
    DeliverEnds();
    ASSERT_EQ(owner_.ends.size(), 1u);
    EXPECT_EQ(owner_.ends[0].code, 140);
    EXPECT_EQ(owner_.ends[0].line.rfind("[ERR 00008C@07] ", 0), 0u);
    EXPECT_FALSE(manager_.IsBusy("COM7"));
}

TEST_F(DownloadManagerTest, AutomationStartsUseThePortRecordOrTheAllPortsRecord) {
    ClientOptions all;
    all.portNumber = 255;
    all.speed = 921600;
    all.downloadPlace = 2;
    all.upload = true;
    all.uploadDirectory = home_.path().string();
    manager_.SetOptions(all);
    ClientOptions own;
    own.portNumber = 4;
    own.speed = 460800;
    manager_.SetOptions(own);
    manager_.SetIntParam("COM4", "LIMIT", 3);
    manager_.SetWaiting("COM4");

    bool sawUpload = false;
    std::vector<std::unique_ptr<JobContext>> jobs;
    manager_.SetThreadFactory([&](bool upload, JobEventSink& events, JobServices) {
        sawUpload = sawUpload || upload;
        return std::make_unique<test::FakeJob>(events, std::nullopt);
    });
    ASSERT_EQ(manager_.Start("COM4", false), 0);
    ASSERT_EQ(manager_.Start("COM9", false), 0);
    EXPECT_FALSE(sawUpload);  // the all-ports record never uploads
    EXPECT_EQ(manager_.Find("COM4")->PortName(), "COM4");
    std::int32_t limit = 0;
    EXPECT_TRUE(manager_.GetIntVariable("COM4", "LIMIT", limit));
    EXPECT_EQ(limit, 3);
    EXPECT_FALSE(manager_.HasIntVariable("COM9", "LIMIT"));

    manager_.Stop(kAllPorts);
    EXPECT_FALSE(manager_.ClientRecords().Find("COM4")->waitAfterSuccess);  // cleared at the end
}

// Without a job the getters must still answer, with fixed defaults or false, since callers may ask
// before a first download.
TEST_F(DownloadManagerTest, GettersOfAPortWithoutAJob) {
    EXPECT_EQ(manager_.FlashName("COM1"), "Unknown");
    EXPECT_EQ(manager_.FlashSize("COM1"), 0);
    EXPECT_FALSE(manager_.IsBootOk("COM1"));
    EXPECT_TRUE(manager_.IsOver("COM1"));
    EXPECT_EQ(manager_.FetchMessage("COM1"), "");
    std::string text;
    EXPECT_FALSE(manager_.GetStrVariable("COM1", "FLASH_NAME", text));
}

TEST_F(DownloadManagerTest, ThePortListComesFromThePortMap) {
    home_.write("Ports.ini", "[Ports]\nCOM12=rfc2217://127.0.0.1:1\nCOM3=" + home_.path().string() + "\n");
    const std::vector<int> ports = manager_.ListPorts();
    // Looks for the two mapped ports instead of comparing the whole list, which may hold others. A
    // port counts whether it is mapped to a network address or to a folder.
    EXPECT_NE(std::find(ports.begin(), ports.end(), 12), ports.end());
    EXPECT_NE(std::find(ports.begin(), ports.end(), 3), ports.end());
}

}  // namespace
}  // namespace ostrel
