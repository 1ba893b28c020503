#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Environment.h"

namespace ostrel {
namespace {

// Only a whole number above 1 widens the limits; anything else keeps them.
TEST(Environment, TimeoutScaleOnlyEverWidens) {
    struct Case {
        const char* value;
        int scale;
    };
    for (const Case& c : {Case{nullptr, 1},
                          {"", 1},
                          {"4", 4},
                          {"1", 1},
                          {"0", 1},
                          {"-3", 1},
                          {"2.5", 1},
                          {"3x", 1},
                          {"abc", 1},
                          {"99999999", 1000}}) {
        if (c.value)
            ::setenv("OSTREL_TIMEOUT_SCALE", c.value, 1);
        else
            ::unsetenv("OSTREL_TIMEOUT_SCALE");
        EXPECT_EQ(TimeoutScale(), c.scale) << (c.value ? c.value : "unset");
    }
    ::unsetenv("OSTREL_TIMEOUT_SCALE");
}

}  // namespace
}  // namespace ostrel
