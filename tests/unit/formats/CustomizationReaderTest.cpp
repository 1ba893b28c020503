#include <gtest/gtest.h>

#include <sstream>

#include "formats/custom/cvCustomizationReader.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

using Status = CustomizationStatus;

std::string Block(const std::string& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    // The size goes out lowest byte first. The braces build a string of exactly four characters,
    // zeros included, so Block("ab") is ten bytes long.
    std::string size{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                     static_cast<char>(n >> 24)};
    return "VOLK" + size + data;
}

// Reads every block: "<size>:<data>" per block, then how the file ended.
std::string ReadAll(cvCustomizationReader& reader) {
    std::string out;
    Status status;
    while ((status = reader.nextBlock()) == Status::Ok) {
        std::string data(reader.blockSize(), '\0');
        const std::size_t got = reader.readBlock({reinterpret_cast<std::uint8_t*>(data.data()), data.size()});
        out += std::to_string(reader.blockSize()) + ":" + data.substr(0, got) + " ";
    }
    if (status == Status::IllFormed) return out + "ill-formed@" + std::to_string(reader.failureOffset());
    return out + "end";
}

struct HeaderCase {
    std::string bytes;
    Status status;
    CustomizationKind kind;
    std::string blocks;
};

class CustomizationFiles : public testing::TestWithParam<HeaderCase> {};

TEST_P(CustomizationFiles, ReadsTheKindAndTheBlocks) {
    const HeaderCase& c = GetParam();
    cvCustomizationReader reader;
    ASSERT_EQ(reader.open(std::make_unique<std::istringstream>(c.bytes)), c.status);
    if (c.status != Status::Ok) {
        // A reader whose open failed reports the end at once instead of reading on.
        EXPECT_EQ(reader.nextBlock(), Status::End);
        return;
    }
    EXPECT_EQ(reader.kind(), c.kind);
    EXPECT_EQ(reader.totalLength(), c.bytes.size());
    EXPECT_EQ(ReadAll(reader), c.blocks);
}

// GoogleTest finds this function through the argument's namespace and prints the bytes as the
// parameter, rather than a raw dump of the struct.
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << testing::PrintToString(c.bytes); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CustomizationFiles,
    testing::Values(
        HeaderCase{"QCUSCUST", Status::Ok, CustomizationKind::Custom, "end"},
        HeaderCase{"QCUSJAVA" + Block("ab") + Block("c"), Status::Ok, CustomizationKind::Java, "2:ab 1:c end"},
        HeaderCase{Block(""), Status::Ok, CustomizationKind::Volk, "0: end"},
        HeaderCase{Block("xyz") + Block("12"), Status::Ok, CustomizationKind::Volk, "3:xyz 2:12 end"},
        HeaderCase{"QCUSCUST" + Block("abc") + "VOL", Status::Ok, CustomizationKind::Custom, "3:abc end"},
        HeaderCase{"QCUSCUST" + Block("abc") + "VOLK\x01", Status::Ok, CustomizationKind::Custom, "3:abc end"},
        HeaderCase{Block("abc") + "VOLX" + std::string(4, '\0'), Status::Ok, CustomizationKind::Volk,
                   "3:abc ill-formed@11"},
        // The data ends before the size says: a short read, then the end.
        HeaderCase{Block("abcdef").substr(0, 11), Status::Ok, CustomizationKind::Volk, "6:abc end"},
        HeaderCase{"VOL", Status::NotCustomization, {}, ""}, HeaderCase{"QCUSCUS", Status::NotCustomization, {}, ""},
        HeaderCase{"ABCDEFGH", Status::NotCustomization, {}, ""},
        HeaderCase{"QCUSXXXX" + Block("a"), Status::UnknownType, {}, ""}));

TEST(CustomizationReader, SkipsUnreadDataAndReadsInPieces) {
    cvCustomizationReader reader;
    ASSERT_EQ(reader.open(std::make_unique<std::istringstream>(Block("skipped") + Block("hello"))), Status::Ok);
    ASSERT_EQ(reader.nextBlock(), Status::Ok);
    ASSERT_EQ(reader.nextBlock(), Status::Ok);
    std::uint8_t piece[3];
    EXPECT_EQ(reader.readBlock(piece), 3u);
    EXPECT_EQ(std::string(piece, piece + 3), "hel");
    EXPECT_EQ(reader.readBlock(piece), 2u);
    EXPECT_EQ(reader.readBlock(piece), 0u);
    EXPECT_EQ(reader.nextBlock(), Status::End);
}

TEST(CustomizationReader, OpensFilesByName) {
    test::TempDir dir("custom");
    cvCustomizationReader reader;
    EXPECT_EQ(reader.open(dir.file("missing.cus")), Status::CannotOpen);
    // The same reader opens a second file after the failure.
    ASSERT_EQ(reader.open(dir.write("one.cus", "QCUSJAVA" + Block("data"))), Status::Ok);
    EXPECT_EQ(reader.kind(), CustomizationKind::Java);
    // The header counts as well: 8 bytes, then 4 for the tag, 4 for the size and 4 of data.
    EXPECT_EQ(reader.totalLength(), 20u);
    EXPECT_EQ(ReadAll(reader), "4:data end");
}

}  // namespace
}  // namespace ostrel
