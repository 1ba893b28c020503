#include "classic/remote/CSchedulerThread.h"

#include <gtest/gtest.h>

#include <future>
#include <semaphore>

#include "tests/unit/classic-remote/CommandRecorder.h"

namespace ostrel::classic {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

constexpr SchedulerPauses kNoPauses{0ms, 0ms, 0ms, 0ms};

Bytes Record(std::size_t size, std::uint8_t fill) { return Bytes(size, fill); }

TEST(CSchedulerThread, ExecutesInQueueOrderCopyingEachCodesLength) {
    test::CommandRecorder recorder;
    CSchedulerThread scheduler(recorder, kNoPauses);
    EXPECT_TRUE(scheduler.Queue(Record(1100, 0xA0), kSetOptionsCommand));
    EXPECT_TRUE(scheduler.Queue(Record(30, 0xA1), kStartCommand));
    EXPECT_TRUE(scheduler.Queue(Record(21, 0xA2), kStopCommand));
    EXPECT_TRUE(scheduler.Queue(Record(25, 0xA3), kEndOfDownloadCommand));
    scheduler.Start();
    const auto executed = recorder.WaitFor(4);
    ASSERT_EQ(executed.size(), 4u);
    const std::size_t lengths[] = {1036, 21, 21, 25};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(executed[i].code, i);
        EXPECT_EQ(executed[i].record, Record(lengths[i], static_cast<std::uint8_t>(0xA0 + i)));
    }
}

TEST(CSchedulerThread, RefusesUnknownCodesAndShortRecords) {
    test::CommandRecorder recorder;
    CSchedulerThread scheduler(recorder, kNoPauses);
    EXPECT_FALSE(scheduler.Queue(Record(1036, 0), 4));
    EXPECT_FALSE(scheduler.Queue(Record(1036, 0), -1));
    EXPECT_FALSE(scheduler.Queue(Record(1035, 0), kSetOptionsCommand));
    EXPECT_FALSE(scheduler.Queue(Record(20, 0), kStartCommand));
    EXPECT_FALSE(scheduler.Queue(Record(24, 0), kEndOfDownloadCommand));
    EXPECT_EQ(scheduler.QueueLength(), 0u);
}

// Up to 300 entries a command is appended; beyond, it is dropped, and the
// thread is still woken for what is queued.
TEST(CSchedulerThread, AFullQueueDropsTheCommand) {
    test::CommandRecorder recorder;
    CSchedulerThread scheduler(recorder, kNoPauses);
    for (int i = 0; i <= 300; ++i) ASSERT_TRUE(scheduler.Queue(Record(21, 1), kStopCommand)) << i;
    EXPECT_FALSE(scheduler.Queue(Record(21, 2), kStopCommand));
    EXPECT_EQ(scheduler.QueueLength(), 301u);
    scheduler.Start();
    EXPECT_EQ(recorder.WaitFor(301).size(), 301u);
    EXPECT_EQ(recorder.Snapshot().back().record, Record(21, 1));
}

// A start may queue its own refusal report: the lock admits its holder.
// A command queued by another thread meanwhile waits for the start and its
// pause.
TEST(CSchedulerThread, AStartHoldsTheLockThroughItsPause) {
    test::CommandRecorder recorder;
    const SchedulerPauses pauses{0ms, 200ms, 0ms, 0ms};
    CSchedulerThread scheduler(recorder, pauses);
    std::future<std::chrono::steady_clock::duration> otherQueue;
    recorder.onStart = [&](const DdeRecord&) {
        EXPECT_TRUE(scheduler.Queue(Record(25, 3), kEndOfDownloadCommand));
        const auto began = std::chrono::steady_clock::now();
        otherQueue = std::async(std::launch::async, [&scheduler, began] {
            scheduler.Queue(Record(21, 2), kStopCommand);
            return std::chrono::steady_clock::now() - began;
        });
    };
    scheduler.Queue(Record(21, 1), kStartCommand);
    scheduler.Start();
    const auto executed = recorder.WaitFor(3);
    EXPECT_GE(otherQueue.get(), pauses.start);
    ASSERT_EQ(executed.size(), 3u);
    EXPECT_EQ(executed[0].code, kStartCommand);
    EXPECT_EQ(executed[1].code, kEndOfDownloadCommand);
    EXPECT_EQ(executed[2].code, kStopCommand);
}

TEST(CSchedulerThread, StopEndsAfterTheRunningCommandAndEmptiesTheQueue) {
    test::CommandRecorder recorder;
    CSchedulerThread scheduler(recorder, kNoPauses);
    std::binary_semaphore inStart{0}, release{0};
    recorder.onStart = [&](const DdeRecord&) {
        inStart.release();
        release.acquire();
    };
    for (int i = 0; i < 5; ++i) scheduler.Queue(Record(21, static_cast<std::uint8_t>(i)), kStartCommand);
    scheduler.Start();
    inStart.acquire();
    std::thread stopper([&] { scheduler.Stop(); });
    while (scheduler.IsRunning()) std::this_thread::yield();
    release.release();
    stopper.join();
    EXPECT_EQ(recorder.Snapshot().size(), 1u);
    EXPECT_EQ(scheduler.QueueLength(), 0u);

    // Started again, it serves new commands.
    recorder.onStart = nullptr;
    scheduler.Start();
    scheduler.Queue(Record(21, 9), kStartCommand);
    EXPECT_EQ(recorder.WaitFor(2).back().record, Record(21, 9));
}

}  // namespace
}  // namespace ostrel::classic
