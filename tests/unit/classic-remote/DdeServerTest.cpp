#include "classic/remote/DdeServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "tests/unit/classic-remote/SetOptionsBytes.h"

namespace ostrel::classic {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The application side: what the server asked of it.
class TestHost : public RemoteHost {
public:
    bool accepts = true;
    std::int32_t startResult = 0;
    std::vector<PortProgress> running;
    std::vector<std::string> calls;
    std::vector<ClassicJob> startedJobs;

    bool AcceptsRemoteClient() const override { return accepts; }
    void EnterRemoteMode() override { Call("enter"); }
    void LeaveRemoteMode() override { Call("leave"); }
    std::int32_t StartRemoteDownload(const std::string& port, const ClassicJob& job) override {
        std::lock_guard lock(mutex_);
        calls.push_back("start " + port);
        startedJobs.push_back(job);
        changed_.notify_all();
        return startResult;
    }
    void StopRemoteDownload(const std::string& port) override { Call("stop " + port); }
    void RemoteOptionsStored(const std::string& port) override { Call("options " + port); }
    std::vector<PortProgress> RunningProgress() const override { return running; }

    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls;
    }
    // The calls once there are `count` (generous limit: only a hung
    // scheduler reaches it).
    std::vector<std::string> WaitForCalls(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 60s, [&] { return calls.size() >= count; });
        return calls;
    }

private:
    void Call(const std::string& what) {
        std::lock_guard lock(mutex_);
        calls.push_back(what);
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
};

// The bus side: advises as they would be sent, and calls posted to the main
// thread, which the test runs.
class TestOutlet : public DdeOutlet {
public:
    std::vector<std::pair<std::string, DdeRecord>> advised;

    void Advise(const std::string& item, const DdeRecord& record) override { advised.emplace_back(item, record); }
    void PostToMain(std::function<void()> call) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(call));
        changed_.notify_all();
    }
    // Runs `count` posted calls, waiting for them as they come.
    void RunPosted(std::size_t count) {
        for (; count > 0; --count) {
            std::function<void()> call;
            {
                std::unique_lock lock(mutex_);
                ASSERT_TRUE(changed_.wait_for(lock, 60s, [this] { return !posted_.empty(); })) << "nothing posted";
                call = std::move(posted_.front());
                posted_.pop_front();
            }
            call();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> posted_;
};

Bytes PortCommand(int port) {
    Bytes record(21, 0);
    record[20] = static_cast<std::uint8_t>(port);
    return record;
}

class DdeServerTest : public ::testing::Test {
protected:
    TestHost host;
    TestOutlet outlet;
    DdeServer server{host, outlet, SchedulerPauses{0ms, 0ms, 0ms, 0ms}};
};

TEST_F(DdeServerTest, OneClientAtATimeAndOnlyWhenTheHostAccepts) {
    host.accepts = false;
    EXPECT_FALSE(server.Connect(":1.5"));
    host.accepts = true;
    EXPECT_TRUE(server.Connect(":1.5"));
    EXPECT_FALSE(server.Connect(":1.6"));
    EXPECT_FALSE(server.Connect(":1.5"));
    EXPECT_EQ(host.Calls(), std::vector<std::string>{"enter"});

    EXPECT_FALSE(server.Disconnect(":1.6"));
    EXPECT_TRUE(server.Connected());
    server.ClientLeft(":1.5");
    EXPECT_FALSE(server.Connected());
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"enter", "leave"}));
    EXPECT_TRUE(server.Connect(":1.6"));
}

TEST_F(DdeServerTest, PokesAreQueuedOnlyFromTheConnectedClientAndWhole) {
    test::SetOptionsBytes setopt;
    setopt.port(3).rate(115200).binaries("a.bin|");
    EXPECT_FALSE(server.Poke(":1.5", "setopt", setopt.bytes));  // not connected
    ASSERT_TRUE(server.Connect(":1.5"));
    EXPECT_FALSE(server.Poke(":1.9", "setopt", setopt.bytes));  // another client
    EXPECT_FALSE(server.Poke(":1.5", "progress", setopt.bytes));
    EXPECT_FALSE(server.Poke(":1.5", "setopt", Bytes(1035, 0)));
    EXPECT_FALSE(server.Poke(":1.5", "startdwl", Bytes(20, 0)));
    EXPECT_TRUE(server.Poke(":1.5", "setopt", setopt.bytes));
    outlet.RunPosted(1);
    EXPECT_EQ(host.Calls().back(), "options COM3");
    EXPECT_EQ(server.Options().JobFor("COM3").binaries, std::vector<std::string>{"a.bin"});
}

TEST_F(DdeServerTest, AStartUsesThePortsOptionsAndARefusalIsReportedAsDwlover) {
    ASSERT_TRUE(server.Connect(":1.5"));
    test::SetOptionsBytes defaults;
    defaults.port(255).rate(230400).binaries("d.bin|");
    host.startResult = 2;
    ASSERT_TRUE(server.Poke(":1.5", "setopt", defaults.bytes));
    ASSERT_TRUE(server.Poke(":1.5", "startdwl", PortCommand(4)));
    outlet.RunPosted(2);  // the options shown, the refusal published
    EXPECT_TRUE(server.RemoteDownloadActive());
    ASSERT_EQ(host.startedJobs.size(), 1u);
    EXPECT_EQ(host.startedJobs[0].portName, "COM4");
    EXPECT_EQ(host.startedJobs[0].binaries, std::vector<std::string>{"d.bin"});
    ASSERT_EQ(outlet.advised.size(), 1u);
    EXPECT_EQ(outlet.advised[0], (std::pair<std::string, DdeRecord>{"dwlover", DwlOverRecord(4, 2)}));
    EXPECT_EQ(server.Request("dwlover"), DwlOverRecord(4, 2));
}

TEST_F(DdeServerTest, JobReportsArePublishedOnlyWhileTheRemoteDownloadMarkIsSet) {
    ASSERT_TRUE(server.Connect(":1.5"));
    server.DownloadEnded("COM2", 0);
    server.FlashInfoFound("COM2", "AM29LV160", 2048);
    host.running = {{"COM2", 50}};
    server.PublishProgress();
    EXPECT_TRUE(outlet.advised.empty());

    ASSERT_TRUE(server.Poke(":1.5", "startdwl", PortCommand(2)));
    ASSERT_TRUE(server.Poke(":1.5", "stopdwl", PortCommand(2)));
    EXPECT_EQ(host.WaitForCalls(3), (std::vector<std::string>{"enter", "start COM2", "stop COM2"}));
    server.FlashInfoFound("COM2", "AM29LV160", 2048);
    server.DownloadEnded("COM2", 1);
    outlet.RunPosted(2);
    server.PublishProgress();
    ASSERT_EQ(outlet.advised.size(), 3u);
    EXPECT_EQ(outlet.advised[0],
              (std::pair<std::string, DdeRecord>{"flashinfos", FlashInfosRecord(2, "AM29LV160", 2048)}));
    EXPECT_EQ(outlet.advised[1], (std::pair<std::string, DdeRecord>{"dwlover", DwlOverRecord(2, 1)}));
    EXPECT_EQ(outlet.advised[2].first, "progress");
    EXPECT_EQ(server.Request("progress"), ProgressRecords(host.running).front());

    // Nothing runs: no progress record.
    host.running.clear();
    server.PublishProgress();
    EXPECT_EQ(outlet.advised.size(), 3u);

    // The mark ends with the client.
    EXPECT_TRUE(server.Disconnect(":1.5"));
    EXPECT_FALSE(server.RemoteDownloadActive());
    server.DownloadEnded("COM2", 0);
    EXPECT_EQ(outlet.advised.size(), 3u);
}

TEST_F(DdeServerTest, RequestGivesTheCurrentRecordOrNothing) {
    EXPECT_EQ(server.Request("dwlover"), EmptyRecord(11, 25));
    EXPECT_EQ(server.Request("progress"), EmptyRecord(10, 149));
    EXPECT_EQ(server.Request("flashinfos"), EmptyRecord(45, 45));
    EXPECT_TRUE(server.Request("setopt").empty());
    EXPECT_TRUE(server.Request("").empty());
}

}  // namespace
}  // namespace ostrel::classic
