#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "jobs/CThread.h"

namespace ostrel {
namespace {

// Records the commands it receives until told to leave.
class CommandRecorder : public CThread {
public:
    explicit CommandRecorder(const std::string& name = "recorder") : CThread(name, true, true) {}
    ~CommandRecorder() override { Join(); }

    std::vector<unsigned> received;
    std::atomic<bool> leave{false};
    int result = 42;
    // When set, the body reads its queue only once `opened` is fulfilled, so
    // that the commands posted before stay queued together.
    bool gated = false;
    std::promise<void> opened;

protected:
    int Run() override {
        if (gated) opened.get_future().wait();
        while (!leave) {
            const unsigned command = WaitCommand(20);
            if (command == kCommandStop) break;
            if (command != kCommandTimedOut) received.push_back(command);
        }
        return result;
    }
};

// Never looks at its queue, so only `leave` ends it.
class Deaf : public CThread {
public:
    Deaf() : CThread("deaf", false, false) {}
    ~Deaf() override {
        leave = true;
        Join();
    }
    std::atomic<bool> leave{false};

protected:
    int Run() override {
        while (!leave) std::this_thread::yield();
        return 7;
    }
};

TEST(CThread, CommandsArriveInOrderWithoutZeroOrRepeats) {
    CommandRecorder thread;
    thread.gated = true;
    EXPECT_EQ(thread.ExitValue(), -2);
    thread.Start();
    for (unsigned command : {5u, 5u, 0u, 9u, 5u}) thread.PostCommand(command);
    thread.opened.set_value();
    const auto [ended, exitValue] = thread.Stop(-1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(exitValue, 42);
    // Start posts 2 itself; the repeated 5 and the 0 are dropped.
    EXPECT_EQ(thread.received, (std::vector<unsigned>{2, 5, 9, 5}));
    EXPECT_FALSE(thread.IsRunning());
}

TEST(CThread, StartingARunningThreadFailsWithCauseTwo) {
    CommandRecorder thread;
    thread.Start();
    try {
        thread.Start();
        FAIL() << "second start accepted";
    } catch (const CThreadException& e) {
        EXPECT_EQ(e.cause(), 2);
    }
    thread.Stop(-1);
    // Once ended it can run again.
    thread.Start();
    EXPECT_TRUE(thread.Stop(-1).first);
}

TEST(CThread, StopGivesUpOnABodyThatDoesNotListen) {
    Deaf thread;
    thread.Start();
    EXPECT_EQ(thread.Stop(1), std::make_pair(false, -3));
    EXPECT_EQ(thread.WaitCommand(0), 0u);  // no queue at all
    thread.leave = true;
    EXPECT_EQ(thread.Stop(-1), std::make_pair(true, 7));
}

TEST(CThread, ThreadsOfOneNameShareOneLockUntilTheLastEnds) {
    CommandRecorder first("shared"), second("shared"), other("other");
    first.Start();
    second.Start();
    other.Start();
    EXPECT_EQ(CThread::NameLockUsers("shared"), 2);
    EXPECT_EQ(CThread::NameLockUsers("other"), 1);

    // The shared lock really is one: `second` gets it only after `first`
    // let it go, however long the contender took to ask for it.
    first.Lock();
    std::promise<void> asking;
    std::atomic<bool> released{false};
    bool enteredAfterRelease = false;
    std::thread contender([&] {
        asking.set_value();
        second.Lock();
        enteredAfterRelease = released;
        second.Unlock();
    });
    asking.get_future().wait();
    released = true;
    first.Unlock();
    contender.join();
    EXPECT_TRUE(enteredAfterRelease);

    first.Stop(-1);
    EXPECT_EQ(CThread::NameLockUsers("shared"), 1);
    second.Stop(-1);
    other.Stop(-1);
    EXPECT_EQ(CThread::NameLockUsers("shared"), 0);
    EXPECT_EQ(CThread::NameLockUsers("other"), 0);
}

TEST(CThread, StoppingAThreadThatNeverRanReportsItsLastExitValue) {
    CommandRecorder thread;
    EXPECT_EQ(thread.Stop(-1), std::make_pair(true, -2));
}

}  // namespace
}  // namespace ostrel
