#include "classic/remote/DdeRecords.h"

#include <gtest/gtest.h>

#include "tests/unit/classic-remote/SetOptionsBytes.h"

namespace ostrel::classic {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The header: 0xAA 0x21, length - 16, twelve zeros, code, 0, length - 20.
Bytes Header(std::uint8_t code, std::size_t length) {
    Bytes header(20, 0);
    header[0] = 0xAA, header[1] = 0x21;
    header[2] = static_cast<std::uint8_t>(length - 16), header[3] = static_cast<std::uint8_t>((length - 16) >> 8);
    header[16] = code;
    header[18] = static_cast<std::uint8_t>(length - 20), header[19] = static_cast<std::uint8_t>((length - 20) >> 8);
    return header;
}

Bytes Payload(const DdeRecord& record) { return Bytes(record.begin() + 20, record.end()); }

Bytes Padded(Bytes bytes, std::size_t size) {
    bytes.resize(size, 0);
    return bytes;
}

TEST(DdeRecords, PublishedRecordsHaveTheirHeaderAndLength) {
    struct Case {
        DdeRecord record;
        std::uint8_t code;
        std::size_t length;
    };
    for (const Case& c : {Case{ProgressRecords({}).front(), 10, 149}, Case{DwlOverRecord(1, 0), 11, 25},
                          Case{FlashInfosRecord(1, "x", 1), 45, 45}, Case{EmptyRecord(21, 1036), 21, 1036}}) {
        ASSERT_EQ(c.record.size(), c.length);
        EXPECT_EQ(Bytes(c.record.begin(), c.record.begin() + 20), Header(c.code, c.length)) << int(c.code);
    }
}

TEST(DdeRecords, ProgressHoldsCountAndPairsThenZeros) {
    const auto records = ProgressRecords({{"COM3", 42}, {"Com12", 100}, {"com7", 0}, {"ttyUSB0", 5}, {"COM300", 9}});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Payload(records[0]), Padded({3, 3, 42, 12, 100, 7, 0}, 129));
    EXPECT_EQ(Payload(ProgressRecords({}).front()), Bytes(129, 0));
}

TEST(DdeRecords, MoreThan64DownloadsTakeSeveralProgressRecords) {
    std::vector<PortProgress> running;
    for (int port = 1; port <= 65; ++port) running.push_back({"COM" + std::to_string(port), port});
    const auto records = ProgressRecords(running);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][20], 64);
    EXPECT_EQ(records[0][20 + 127], 64);  // the 64th pair: port 64 at 64%
    EXPECT_EQ(records[0][20 + 128], 64);
    EXPECT_EQ(Payload(records[1]), Padded({1, 65, 65}, 129));
}

TEST(DdeRecords, DwlOverHoldsPortAndLittleEndianCode) {
    EXPECT_EQ(Payload(DwlOverRecord(5, 0x01020304)), (Bytes{5, 4, 3, 2, 1}));
    EXPECT_EQ(Payload(DwlOverRecord(255, -1)), (Bytes{255, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ParseDwlOver(DwlOverRecord(9, 122)), (std::pair<int, std::int32_t>{9, 122}));
}

TEST(DdeRecords, FlashInfosTakesTheFirst20BytesOfTheName) {
    Bytes shortName = Padded({2, 'A', 'M', '2', '9'}, 21);
    shortName.insert(shortName.end(), {0x00, 0x10, 0, 0});
    EXPECT_EQ(Payload(FlashInfosRecord(2, "AM29", 4096)), shortName);

    const DdeRecord longName = FlashInfosRecord(3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0x12345678);
    EXPECT_EQ(std::string(longName.begin() + 21, longName.begin() + 41), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(Bytes(longName.begin() + 41, longName.end()), (Bytes{0x78, 0x56, 0x34, 0x12}));
}

TEST(DdeRecords, SetOptionsFieldsAtTheirOffsets) {
    test::SetOptionsBytes poke;
    poke.port(7)
        .rate(921600)
        .workingDir("/work/files")
        .binaries("a.bin|b.qpb|")
        .eeprom("p.e2p|")
        .customization("c.cus|");
    poke.u8(825, 1).u8(826, 0).u8(827, 1).u8(828, 0).u8(829, 1).u32(830, 0x00100000).u32(834, 3);
    const auto options = ParseSetOptions(poke.bytes);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->port, 7);
    EXPECT_EQ(options->rate, 921600u);
    EXPECT_EQ(options->workingDirectory, "/work/files");
    EXPECT_EQ(options->binaries, (std::vector<std::string>{"a.bin", "b.qpb"}));
    EXPECT_EQ(options->eepromFiles, (std::vector<std::string>{"p.e2p"}));
    EXPECT_EQ(options->customizationFiles, (std::vector<std::string>{"c.cus"}));
    EXPECT_TRUE(options->eraseFirmwareBinary);
    EXPECT_FALSE(options->eraseObjects);
    EXPECT_TRUE(options->eraseCustomizationFiles);
    EXPECT_FALSE(options->eraseWholeFlash);
    EXPECT_TRUE(options->reset);
    EXPECT_EQ(options->startAddress, 0x00100000u);
    EXPECT_EQ(options->cpuType, 3u);
}

TEST(DdeRecords, ShortPokesAreNotRead) {
    EXPECT_FALSE(ParseSetOptions(Bytes(1035, 0)));
    EXPECT_TRUE(ParseSetOptions(Bytes(1100, 0)));
    EXPECT_FALSE(ParsePortCommand(Bytes(20, 0)));
    EXPECT_EQ(ParsePortCommand(Padded(Bytes(20, 0xEE), 21)), 0);
    Bytes start(21, 0);
    start[20] = 4;
    EXPECT_EQ(ParsePortCommand(start), 4);
}

TEST(DdeRecords, ATextFilling200BytesEndsAtItsField) {
    test::SetOptionsBytes poke;
    poke.workingDir(std::string(200, 'd')).binaries("x.bin|");
    const auto options = ParseSetOptions(poke.bytes);
    EXPECT_EQ(options->workingDirectory, std::string(200, 'd'));
    EXPECT_EQ(options->binaries, std::vector<std::string>{"x.bin"});
}

TEST(DdeRecords, OnlyNamesFollowedByABarCount) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"a.bin|b.bin", {"a.bin"}},
        {"a.bin|b.bin|", {"a.bin", "b.bin"}},
        {"a.bin", {}},
        {"", {}},
        {"dir with space/a.bin|", {"dir with space/a.bin"}},
    };
    for (const auto& [field, names] : cases) EXPECT_EQ(NameList(field), names) << field;
}

}  // namespace
}  // namespace ostrel::classic
