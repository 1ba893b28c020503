/*
 * Runs reply scripts through parseReplyScript and checks the step count of those that succeed, the
 * accepted flag of refusals, and the error text of those that do not parse.
 */
#include "sim/downloader/Reply.h"

#include <gtest/gtest.h>

namespace ostrel::sim::downloader {
namespace {

TEST(ReplyScript, CountsPlainAndDataStepsButNotMessages) {
    // In the third script data, text and int give one step apiece and premsg gives none, so 3. A
    // count item sets the figure itself: count:5 yields 5 beside a single plain.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"plain", 1},
        {"plain,msg:hello,plain", 2},
        {"premsg:a,data:00FF,text:abc,int:7", 3},
        {"count:5,plain,complete", 5},
        {"plain:100,busy:3,note:x", 1},
        {"raw:07E0,plain", 1},
    };
    for (const auto& [script, steps] : cases) {
        std::string error;
        const auto reply = parseReplyScript(script, error);
        ASSERT_TRUE(reply.has_value()) << script << ": " << error;
        EXPECT_TRUE(reply->accepted()) << script;
        EXPECT_EQ(reply->countedSteps(), steps) << script;
    }
}

TEST(ReplyScript, RefusalsAfterMessagesAreNotAccepted) {
    std::string error;
    for (const char* script : {"error:10", "premsg:x,fail", "full", "cantdo"}) {
        EXPECT_FALSE(parseReplyScript(script, error)->accepted()) << script;
    }
    // A step error that follows a plain step leaves the reply accepted.
    EXPECT_TRUE(parseReplyScript("plain,steperror:4", error)->accepted());
}

TEST(ReplyScript, MalformedItemsAreNamed) {
    for (const char* script : {"busy:2", "data:0", "raw:GG", "error:x", "plain:soon", "dance"}) {
        std::string error;
        EXPECT_FALSE(parseReplyScript(script, error).has_value()) << script;
        EXPECT_NE(error.find("reply item"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace ostrel::sim::downloader
