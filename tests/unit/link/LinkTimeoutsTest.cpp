#include <gtest/gtest.h>

#include "link/frame/LinkTimeouts.h"

namespace ostrel {
namespace {

// A factor widens every kind of limit and keeps "the link's default" as it
// is; a factor below 2 changes nothing, so nothing ever narrows.
TEST(LinkTimeouts, WideningMultipliesEveryLimitAndNeverNarrows) {
    const LinkTimeouts production;
    const LinkTimeouts wide = Widened(production, 5);
    EXPECT_EQ(wide.boot.romAnswerMs, 5 * production.boot.romAnswerMs);
    EXPECT_EQ(wide.boot.sumCtsMs, 5 * production.boot.sumCtsMs);
    EXPECT_EQ(wide.boot.handshakeMs, 5 * production.boot.handshakeMs);
    EXPECT_EQ(wide.linkDefaultMs, 5 * production.linkDefaultMs);
    EXPECT_EQ(wide.command.messageMs, 5 * production.command.messageMs);
    EXPECT_EQ(wide.command.frameMs, -1);
    EXPECT_EQ(wide.stream.storageMs, 5 * production.stream.storageMs);
    EXPECT_EQ(wide.upload.sizeResyncMs, 5 * production.upload.sizeResyncMs);
    for (const int factor : {1, 0, -4}) {
        const LinkTimeouts same = Widened(production, factor);
        EXPECT_EQ(same.boot.romAnswerMs, production.boot.romAnswerMs) << factor;
        EXPECT_EQ(same.upload.kindMs, production.upload.kindMs) << factor;
    }
    // The largest factor still leaves the longest limit a positive number.
    EXPECT_GT(Widened(production, 1 << 30).upload.kindMs, production.upload.kindMs);
}

}  // namespace
}  // namespace ostrel
