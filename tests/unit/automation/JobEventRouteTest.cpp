#include "automation/JobEventRoute.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using namespace std::chrono_literals;
using Clock = JobEventRoute::Clock;

TEST(JobEventRoute, ProgressGoesToTheStarterAtMostFourTimesASecondAndOnlyWhenItMoved) {
    JobEventRoute route;
    route.Started("COM1", ":1.5", false);
    const Clock::time_point t0{};
    struct Step {
        Clock::duration at;
        int percent;
        std::int64_t bytes;
        bool due;
    };
    const Step steps[] = {
        {0ms, 0, 0, true},                                                         // the first figures
        {100ms, 5, 900, false},                                                    // too soon
        {249ms, 6, 1000, false}, {250ms, 6, 1000, true}, {600ms, 6, 1000, false},  // nothing moved
        {601ms, 6, 1001, true},                                                    // bytes alone count
        {700ms, 9, 2000, false},
    };
    for (const Step& step : steps) {
        const auto client = route.ProgressDue("COM1", step.percent, step.bytes, t0 + step.at);
        EXPECT_EQ(client, step.due ? std::optional<std::string>(":1.5") : std::nullopt) << step.at.count();
    }
    EXPECT_FALSE(route.ProgressDue("COM2", 10, 10, t0));
}

TEST(JobEventRoute, ARefusedStartOnABusyPortEndsForItsCallerAndLeavesTheJobToItsStarter) {
    JobEventRoute route;
    route.Started("COM1", "a", false);
    route.Started("COM1", "b", true);
    EXPECT_EQ(route.Ended("COM1"), "b");
    EXPECT_EQ(route.ProgressDue("COM1", 1, 1, Clock::time_point{}), "a");
    EXPECT_EQ(route.Ended("COM1"), "a");
    EXPECT_EQ(route.Ended("COM1"), std::nullopt);
}

TEST(JobEventRoute, AClientThatLeftHearsNothingAndANewStartRestartsTheFigures) {
    JobEventRoute route;
    route.Started("COM1", "a", false);
    route.Started("COM2", "b", false);
    route.ClientLeft("a");
    EXPECT_EQ(route.Ended("COM1"), std::nullopt);
    const Clock::time_point t0{};
    EXPECT_EQ(route.ProgressDue("COM2", 50, 10, t0), "b");
    route.Started("COM2", "b", false);
    EXPECT_EQ(route.ProgressDue("COM2", 50, 10, t0 + 1ms), "b") << "a new job shows its first figures";
}

}  // namespace
}  // namespace ostrel
