// The EEPROM step over the in-memory line: parameter frames, the declared
// size of table parameters, the limits, and how failures are worded.
#include <gtest/gtest.h>

#include "classic/engine/ClassicEepromStep.h"
#include "tests/unit/classic/ClassicSessionFixture.h"

namespace ostrel::test {
namespace {

class ClassicEeprom : public ClassicSessionFixture {
protected:
    ClassicEeprom() {
        target->onWrite = [](FakeTarget& t, const Bytes& bytes) {
            if (bytes[0] == 0x0E || bytes == Bytes{0x1F}) t.send({0x06});
        };
    }
    bool run(const std::string& text) {
        dir.write("p.e2p", text);
        job.eepromFiles = {"p.e2p"};
        return classic::RunEepromStep(session);
    }
    std::string status() const { return state.snapshot().status; }
    static Bytes frame(std::uint16_t id, const Bytes& data) {
        Bytes f{0x0E,
                static_cast<std::uint8_t>(data.size() + 6),
                static_cast<std::uint8_t>(id),
                static_cast<std::uint8_t>(id >> 8),
                static_cast<std::uint8_t>(data.size()),
                static_cast<std::uint8_t>(data.size() >> 8),
                0x00};
        f.insert(f.end(), data.begin(), data.end());
        std::uint8_t x = 0;
        for (std::uint8_t b : f) x ^= b;
        f.push_back(x);
        return f;
    }
    static std::string newFormat(std::size_t count) {
        std::string text = "WBig 300 " + std::to_string(count) + " 0\n";
        for (std::size_t i = 0; i < count; ++i) text += "1 %u8\n";
        return text;
    }
};

// The declared 4 bytes are made up of two 8-bit values and one 16-bit value: -2 becomes 0xFE, and
// 513, which is 0x0201, goes out as 01 02.
TEST_F(ClassicEeprom, ANewFormatParameterIsSentAsItsDataThenTheStepEnds) {
    ASSERT_TRUE(run("WX 300 4 0\n1 -2 %s8\n513 %u16\n")) << status();
    EXPECT_EQ(target->writes, (std::vector<Bytes>{frame(300, {0x01, 0xFE, 0x01, 0x02}), {0x1F}}));
    EXPECT_EQ(state.snapshot().progress, 100);
}

TEST_F(ClassicEeprom, ATableParameterCarriesItsTableIdentifierWithTheDeclaredSizeBit) {
    // ThinDacSum: table identifier 0x202C, declared size 4, one %lu value.
    ASSERT_TRUE(run("WThinDacSum\n0x01020304\n")) << status();
    // The size of 4 turns 0x202C into 0x602C by setting bit 0x4000. The value itself goes out low
    // byte first.
    EXPECT_EQ(writesStartingWith(0x0E), (std::vector<Bytes>{frame(0x602C, {0x04, 0x03, 0x02, 0x01})}));
}

// 246 data bytes and 8 bytes of framing make 254. One more value is refused by the parser with 76,
// before a frame is built for it.
TEST_F(ClassicEeprom, Data246BytesMakeA254ByteFrameAnd247AreTooLarge) {
    ASSERT_TRUE(run(newFormat(246))) << status();
    EXPECT_EQ(writesStartingWith(0x0E).at(0).size(), 254u);
    EXPECT_FALSE(run(newFormat(247)));
    EXPECT_EQ(state.errorCode(), 76);
    EXPECT_EQ(status(), "While parsing Big, at line 248, parameter too large");
}

// The text is the whole parameter file; the status is compared literally, line number included.
struct FailureCase {
    const char* name;
    const char* text;
    std::int32_t code;
    const char* status;
};

class ClassicEepromFailure : public ClassicEeprom, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ClassicEepromFailure, EndsTheStepWithTheClassicWordingAndCode) {
    EXPECT_FALSE(run(GetParam().text));
    EXPECT_EQ(state.errorCode(), GetParam().code);
    EXPECT_EQ(status(), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Files, ClassicEepromFailure,
                         ::testing::Values(FailureCase{"nameAfterOtherText", "WA 300 1 0\n1 %u8WB 301 1 0\n", 72,
                                                       "While parsing A, at line 1, Invalid character"},
                                           FailureCase{"errorOnTheFirstLine", "@\n", 72,
                                                       "While parsing <unknown>, at line 1, Invalid character"},
                                           FailureCase{
                                               "unknownParameter", "WNoSuchName\n1\n", 74,
                                               "While parsing NoSuchName, at line 2, Unknown parameter NoSuchName"},
                                           FailureCase{"u8Overflow", "WA 300 1 0\n256 %u8\n", 75,
                                                       "While parsing A, at line 1, u8 value overflow"},
                                           FailureCase{"moreValuesThanTheTableHolds", "WThinDacSum\n1 2\n", 77,
                                                       "While parsing ThinDacSum, at line 2, Too many elements"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ClassicEeprom, AMissingFileIs70BeforeAnythingIsSent) {
    job.eepromFiles = {"missing.e2p"};
    EXPECT_FALSE(classic::RunEepromStep(session));
    EXPECT_EQ(state.errorCode(), 70);
    EXPECT_EQ(status(), "File not found");
    EXPECT_TRUE(target->writes.empty());
}

// The resynchronisation count equals the number of sends, so one follows the last failure too. The
// job then ends with 78 and the parameter's name in the status.
TEST_F(ClassicEeprom, AParameterNeverAcknowledgedIsSentFourTimesThen78) {
    target->onWrite = nullptr;
    EXPECT_FALSE(run("WA 300 1 0\n1 %u8\n"));
    EXPECT_EQ(writesStartingWith(0x0E).size(), 4u);
    EXPECT_EQ(target->resynchronisations, 4);
    EXPECT_EQ(state.errorCode(), 78);
    EXPECT_EQ(status(), "While parsing A, at line 2, Could not send parameter");
}

TEST_F(ClassicEeprom, AnUnacknowledgedEndIsTriedThreeTimes) {
    target->onWrite = [](FakeTarget& t, const Bytes& bytes) {
        if (bytes[0] == 0x0E) t.send({0x06});
    };
    EXPECT_FALSE(run("WA 300 1 0\n1 %u8\n"));
    EXPECT_EQ(target->count({0x1F}), 3);
    EXPECT_EQ(state.errorCode(), 78);
    EXPECT_EQ(status(), "Could not stop EEPROM download process");
}

TEST_F(ClassicEeprom, ProgressCountsFinishedFilesAndThePositionInTheCurrentOne) {
    const std::string first = "WA 300 1 0\n1 %u8\n" + std::string(100 - 17, '\n');
    const std::string second = "WB 301 1 0\n2 %u8\nWC 302 1 0\n3 %u8\n" + std::string(300 - 34, '\n');
    dir.write("one.e2p", first);
    dir.write("two.e2p", second);
    job.eepromFiles = {"one.e2p", "two.e2p"};
    std::vector<int> progress;
    target->onWrite = [&](FakeTarget& t, const Bytes& bytes) {
        progress.push_back(state.snapshot().progress);
        if (bytes[0] == 0x0E || bytes == Bytes{0x1F}) t.send({0x06});
    };
    ASSERT_TRUE(classic::RunEepromStep(session)) << status();
    // Seen as each next frame goes. A parameter is sent once the token after
    // it is read: A at the end of the first file (100 of 400 bytes), B once
    // "WC" is read (100 + 19), C at the end of both.
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 29, 100}));
}

}  // namespace
}  // namespace ostrel::test
