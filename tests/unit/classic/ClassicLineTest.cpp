// The classic line primitives over the in-memory line: the handshake and
// its attempts, the resynchronisation, and the rate codes.
#include <gtest/gtest.h>

#include "classic/engine/ClassicRates.h"
#include "tests/unit/classic/ClassicSessionFixture.h"

namespace ostrel::test {
namespace {

using classic::RateCode;

class ClassicLine : public ClassicSessionFixture {
protected:
    // A module that answers the handshake call from attempt `from` on, and
    // confirms with `confirm`.
    void answerFrom(int from, std::uint8_t confirm = 0x06) {
        target->onWrite = [this, from, confirm](FakeTarget& t, const Bytes& bytes) {
            if (bytes == Bytes{0x5A} && ++calls_ >= from) t.send({0xA5});
            if (bytes == Bytes{0x06}) t.send({confirm});
        };
    }
    int calls_ = 0;
};

struct HandshakeCase {
    const char* name;
    int answeringFrom;
    bool succeeds;
    int calls;
};

class ClassicHandshake : public ClassicLine, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(ClassicHandshake, SucceedsAtTheFirstCompleteAttemptWithinTwenty) {
    answerFrom(GetParam().answeringFrom);
    EXPECT_EQ(port.handshake(), GetParam().succeeds);
    EXPECT_EQ(target->count({0x5A}), GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Attempts, ClassicHandshake,
                         ::testing::Values(HandshakeCase{"first", 1, true, 1}, HandshakeCase{"twelfth", 12, true, 12},
                                           HandshakeCase{"twentieth", 20, true, 20},
                                           HandshakeCase{"never", 21, false, 20}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ClassicLine, AWrongConfirmationIsRefusedAndTheNextAttemptFollows) {
    int confirmations = 0;
    target->onWrite = [&](FakeTarget& t, const Bytes& bytes) {
        if (bytes == Bytes{0x5A}) t.send({0xA5});
        if (bytes == Bytes{0x06}) t.send({++confirmations == 1 ? std::uint8_t{0x42} : std::uint8_t{0x06}});
    };
    EXPECT_TRUE(port.handshake());
    EXPECT_EQ(target->written, (Bytes{0x5A, 0x06, 0x15, 0x5A, 0x06}));
}

TEST_F(ClassicLine, AStoppedJobMakesEveryRemainingAttemptFail) {
    target->onWrite = [this](FakeTarget&, const Bytes&) { stop.signal(); };
    EXPECT_FALSE(port.handshake());
    EXPECT_EQ(target->count({0x5A}), 1);
}

TEST_F(ClassicLine, ResynchronisationRaisesRtsUntilCtsDropsThenHandshakes) {
    answerFrom(1);
    EXPECT_TRUE(port.resynchronise());
    EXPECT_EQ(target->resynchronisations, 1);
    EXPECT_FALSE(target->rts);
}

TEST_F(ClassicLine, ResynchronisationFailsWhenCtsNeverComesOn) {
    timings.ctsOnPeriods = 2;
    target->cts = false;
    target->onWrite = nullptr;
    // RTS never rose: the module never saw a resynchronisation.
    EXPECT_FALSE(port.resynchroniseLine());
    EXPECT_EQ(target->resynchronisations, 0);
}

TEST(ClassicRates, TextsOutsideTheTableAnnounceTheCodeOf115200) {
    const std::pair<const char*, int> cases[] = {{"2400", 1},   {"4800", 2},   {"9600", 3},    {"115200", 7},
                                                 {"230400", 8}, {"460800", 9}, {"921600", 10}, {"57600", 7},
                                                 {"", 7},       {"fast", 7}};
    for (const auto& [text, code] : cases) EXPECT_EQ(RateCode(text), code) << text;
    EXPECT_EQ(classic::CappedRate("921600"), "115200");
    EXPECT_EQ(classic::CappedRate("57600"), "57600");
}

}  // namespace
}  // namespace ostrel::test
