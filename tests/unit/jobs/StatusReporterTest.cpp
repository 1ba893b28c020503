#include <gtest/gtest.h>

#include <thread>

#include "jobs/StatusReporter.h"

namespace ostrel {
namespace {

TEST(StatusReporter, ScopePercentages) {
    struct Step {
        std::uint32_t block;
        std::uint32_t position;
        bool commit;
        int progress;
    };
    struct Case {
        const char* what;
        std::uint32_t total;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"plain positions", 200, {{0, 50, false, 25}, {0, 199, false, 99}}},
        {"blocks add up", 1000, {{400, 400, true, 40}, {400, 100, false, 50}}},
        {"position clipped to the block", 1000, {{100, 900, false, 10}}},
        {"past the total", 100, {{0, 101, false, 100}}},
        {"zero total changes nothing", 0, {{0, 50, false, 0}}},
        {"no 32-bit overflow", 0xF0000000u, {{0, 0xE0000000u, false, 93}}},
    };
    for (const Case& c : cases) {
        JobStatus status;
        StatusReporter reporter(status);
        ProgressScope scope = reporter.OpenScope(c.total);
        for (const Step& step : c.steps) {
            if (step.block) scope.SetBlock(step.block);
            scope.Update(step.position);
            EXPECT_EQ(status.progress.load(), step.progress) << c.what;
            if (step.commit) {
                EXPECT_EQ(scope.Commit(), step.block) << c.what;
            }
        }
    }
}

TEST(StatusReporter, OnlyTheOutermostScopeDrivesTheProgress) {
    JobStatus status;
    StatusReporter reporter(status);
    {
        ProgressScope outer = reporter.OpenScope(100);
        outer.Update(30);
        {
            ProgressScope inner = reporter.OpenScope(10);
            EXPECT_FALSE(inner.IsLive());
            inner.Update(9);
            // An inner scope commits nothing, although its position had reached 9.
            EXPECT_EQ(inner.Commit(), 0u);
        }
        EXPECT_EQ(status.progress.load(), 30);  // the inner scope's close left it alone
    }
    // Closing the outermost scope sets 100, even though its last update stood at 30.
    EXPECT_EQ(status.progress.load(), 100);
    EXPECT_TRUE(reporter.OpenScope(10).IsLive());  // the outer one was released
}

TEST(StatusReporter, EachThreadSeesItsOwnReporter) {
    JobStatus mineStatus, theirsStatus;
    StatusReporter mine(mineStatus);
    mine.MakeCurrent();
    std::thread other([&] {
        // The other thread starts without a reporter, although this one has already made its own
        // current.
        EXPECT_EQ(StatusReporter::Current(), nullptr);
        StatusReporter theirs(theirsStatus);
        theirs.MakeCurrent();
        StatusReporter::Current()->SetStatus("theirs");
    });
    other.join();
    EXPECT_EQ(StatusReporter::Current(), &mine);
    EXPECT_EQ(theirsStatus.StatusText(), "theirs");
    EXPECT_EQ(mineStatus.StatusText(), "");
}

TEST(StatusReporter, StopRequestAndMessages) {
    JobStatus status;
    int announced = 0;
    StatusReporter reporter(status, [&] { ++announced; });
    EXPECT_FALSE(reporter.StopRequested());
    // Clearing notifyOwner is what the reporter reads as a stop request.
    status.notifyOwner = false;
    EXPECT_TRUE(reporter.StopRequested());
    reporter.PushMessage("one");
    reporter.PushMessage("two");
    reporter.AnnounceInfo();
    reporter.AddBytes(5);
    reporter.AddBytes(7);
    EXPECT_EQ(status.bytesSent.load(), 12);
    // Only AnnounceInfo runs the callback; the two pushed messages and the byte counts leave it
    // alone.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(status.FetchMessage(), "one");
    EXPECT_EQ(status.FetchMessage(), "two");
    EXPECT_FALSE(status.HasMessage());
    // An empty queue yields an empty string, so HasMessage is what tells it from an empty message.
    EXPECT_EQ(status.FetchMessage(), "");
}

}  // namespace
}  // namespace ostrel
