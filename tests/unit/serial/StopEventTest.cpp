// The stop event across sessions.
#include <gtest/gtest.h>

#include <poll.h>

#include "core/Exceptions.h"
#include "serial/StopEvent.h"

namespace ostrel {
namespace {

// The tester reuses one stop event for every session of its port.
TEST(StopEvent, ResetMakesItWaitAgain) {
    StopEvent stop;
    stop.signal();
    EXPECT_THROW(WaitForFd(stop.fd(), POLLIN, stop, 0), cvStopException);
    stop.reset();
    EXPECT_FALSE(stop.signalled());
    EXPECT_EQ(WaitForFd(stop.fd(), POLLIN, stop, 0), WaitResult::TimedOut);
}

}  // namespace
}  // namespace ostrel
