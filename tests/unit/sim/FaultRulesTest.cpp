/*
 * Fault rules are parsed from their text form, and the resulting set is asked which numbered units
 * they hit and how it corrupts a byte. Parsing yields either a rule or a message, so each text is
 * checked for one of the two. The hit and corruption tests then use the set directly, with no
 * simulator around it.
 */
#include "sim/core/FaultRules.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>

namespace ostrel::sim {
namespace {

struct RuleCase {
    const char* text;
    const char* error;  // nullptr: valid
    std::uint64_t first = 0, count = 0;
};

// N+K covers K units starting at N, and a missing +K means one. An open end, +*, is stored as
// count 0, so a written +0 must be refused or it would read as endless. A rate rule leaves both
// numbers at 0.
TEST(FaultRules, ParseOrExplain) {
    const RuleCase cases[] = {
        {"nak@command=1", nullptr, 1, 1},
        {"mute@frame=3+2", nullptr, 3, 2},
        {"dead@byte=0x10+*", nullptr, 16, 0},
        {"corrupt-rx@rate=0.5", nullptr, 0, 0},
        {"nak", "expected ACTION@UNIT"},
        {"explode@frame=1", "unknown action"},
        {"store-full@frame=1", "store-full counts data"},
        {"nak@frame=0", "counts from 1"},
        {"nak@frame=2+0", "expected +K"},
        {"drop-tx@rate=2", "rate must lie"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto rule = parseFaultRule(c.text, error);
        if (c.error == nullptr) {
            // The rule is dereferenced next, so a failed parse has to end the test here.
            ASSERT_TRUE(rule.has_value()) << c.text << ": " << error;
            EXPECT_EQ(rule->first, c.first) << c.text;
            EXPECT_EQ(rule->count, c.count) << c.text;
        } else {
            EXPECT_FALSE(rule.has_value()) << c.text;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
            EXPECT_NE(error.find(c.text), std::string::npos) << "the message names the rule";
        }
    }
}

TEST(FaultRules, HitTheUnitsTheyName) {
    std::string error;
    FaultSet set({*parseFaultRule("nak@data=2+2", error), *parseFaultRule("nak@frame=5+*", error)}, 1);
    // Three characters are added per unit, in the order D, F, M. Units 2 and 3 give "D..", units 5
    // to 7 give ".F.", and M stays a dot because no rule mentions mute.
    std::string hits;
    for (std::uint64_t i = 1; i <= 7; ++i) {
        hits += set.hits("nak", "data", i) ? 'D' : '.';
        hits += set.hits("nak", "frame", i) ? 'F' : '.';
        hits += set.hits("mute", "data", i) ? 'M' : '.';
    }
    EXPECT_EQ(hits, "...D..D......F..F..F.");
}

// A corruption flips exactly one bit: any of the eight by default, always
// bit 0 when asked for the worst case of the XOR checks.
TEST(FaultRules, CorruptionsFlipOneBit) {
    for (const bool lowest : {false, true}) {
        FaultSet set({}, 7, lowest);
        std::set<int> flipped;
        // If all eight bits are equally likely, 200 draws practically never miss one.
        for (int i = 0; i < 200; ++i) {
            const std::uint8_t changed = set.corrupt(0x5A) ^ 0x5A;
            ASSERT_EQ(std::popcount(changed), 1);
            flipped.insert(std::countr_zero(changed));
        }
        const std::set<int> expected = lowest ? std::set<int>{0} : std::set<int>{0, 1, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(flipped, expected);
    }
}

}  // namespace
}  // namespace ostrel::sim
