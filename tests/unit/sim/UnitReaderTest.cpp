/*
 * Calls takeUnit on a byte queue, in frame mode and in stream mode, and checks what is taken and
 * what stays queued.
 */
#include "sim/downloader/UnitReader.h"

#include <gtest/gtest.h>

namespace ostrel::sim::downloader {
namespace {

using Input = std::deque<std::uint8_t>;

TEST(UnitReader, TakesAFrameOnlyWhenAllOfItIsThere) {
    Input input{0x02, 0xEE};
    EXPECT_FALSE(takeUnit(input, false, 0).has_value());
    // The check byte is the XOR of length and payload: 02 ^ EE ^ 50 = BC.
    input.insert(input.end(), {0x50, 0xBC, 0x00});
    auto unit = takeUnit(input, false, 0);
    ASSERT_TRUE(unit.has_value());
    EXPECT_TRUE(unit->checkOk);
    EXPECT_EQ(unit->payload, (Bytes{0xEE, 0x50}));
    EXPECT_EQ(input, Input{0x00});  // the next frame's first byte stays

    input = {0x00, 0x01};  // empty frame with a wrong check
    unit = takeUnit(input, false, 0);
    ASSERT_TRUE(unit.has_value());
    EXPECT_FALSE(unit->checkOk);
    EXPECT_TRUE(unit->payload.empty());
}

TEST(UnitReader, StreamModeTakesSizesDataAndDropsStrayBytes) {
    // 06 18 is 1560, high byte first. Data units carry no length, so the caller passes it: 2
    // below.
    Input input{0x54, 0x06, 0x18, 0x54 ^ 0x06 ^ 0x18, 0x52, 0x07, 0xAA, 0xBB, 0x52 ^ 0x07 ^ 0xAA ^ 0xBB, 0x33};
    auto size = takeUnit(input, true, 0);
    ASSERT_TRUE(size && size->kind == Unit::Kind::Size);
    EXPECT_EQ(size->size, 1560);
    EXPECT_TRUE(size->checkOk);

    auto data = takeUnit(input, true, 2);
    ASSERT_TRUE(data && data->kind == Unit::Kind::Data);
    EXPECT_EQ(data->sequence, 7);
    EXPECT_EQ(data->payload, (Bytes{0xAA, 0xBB}));
    EXPECT_TRUE(data->checkOk);

    input.insert(input.end(), {0x00, 0x00, 0x00});  // 0x33 cannot be a whole frame yet
    EXPECT_FALSE(takeUnit(input, true, 2).has_value());
    // Read as a length, 0x33 needs 51 payload bytes and a check, 53 in total. The zeros complete
    // that frame with a wrong check, so one byte is dropped and 52 stay.
    input.resize(0x33 + 2, 0);
    auto stray = takeUnit(input, true, 2);
    ASSERT_TRUE(stray.has_value());
    EXPECT_EQ(stray->kind, Unit::Kind::Stray);
    EXPECT_EQ(input.size(), 0x33u + 1);
}

TEST(UnitReader, StreamModeStillTakesAValidCommandFrame) {
    Input input{0x02, 0xEE, 0x50, 0xBC};
    auto unit = takeUnit(input, true, 1560);
    ASSERT_TRUE(unit && unit->kind == Unit::Kind::Frame);
    EXPECT_EQ(unit->payload, (Bytes{0xEE, 0x50}));
}

}  // namespace
}  // namespace ostrel::sim::downloader
