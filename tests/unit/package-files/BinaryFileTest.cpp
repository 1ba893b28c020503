// The binary file reader: header detection, fields, where the image data
// start, the one-line summary and the package option lists.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "package/archive/ArchiveWriter.h"
#include "package/binary/BinaryFile.h"
#include "package/binary/PackageOptions.h"
#include "package/binary/TargetMedia.h"
#include "tests/support/TempDir.h"
#include "tests/unit/package-files/ArchiveFixtures.h"

namespace ostrel {
namespace {

using test::TempDir;

// Writes the lowest byte first and drops what does not fit the width: 0x0104 with width 2 becomes
// 04 01. The string must already reach to at + width, and a width above 4 would shift past the
// 32-bit value.
void PutLe(std::string& bytes, std::size_t at, std::uint32_t value, int width = 4) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The header bytes of a file whose header holds these fields.
std::string Header(const FileHeader& f) {
    // Zero filling matters: bytes that belong to none of the fields below, and fields a test
    // leaves out of its braces, read as 0.
    std::string bytes(128, '\0');
    bytes[0] = 'Q';
    bytes[1] = 'X';
    PutLe(bytes, 2, f.version, 2);
    PutLe(bytes, 4, f.size);
    PutLe(bytes, 24, f.checkValue);
    PutLe(bytes, 28, f.medium);
    PutLe(bytes, 32, f.startAddress);
    PutLe(bytes, 36, f.options);
    // This field is a single byte; the three bytes before the next field stay zero.
    bytes[40] = static_cast<char>(f.downloadKind);
    PutLe(bytes, 44, f.extraValue);
    return bytes;
}

// Gives what follows the header, or the complete content when the file has none.
std::string ImageOf(BinaryFile& file) { return ReadAll(file.source()); }

TEST(BinaryFile, TellsPackagesFromRawFiles) {
    const std::string full = Header({0x0104, 1000, 0xCAFEF00D, kMediumGps, 0x123400, 1, 2}) + "image";
    struct Case {
        std::string name;
        std::string bytes;
        bool hasHeader;
        int version;
        std::uint32_t medium;
        std::string image;
    };
    const Case cases[] = {
        {"raw", "plain firmware", false, -1, kNoMedium, "plain firmware"},
        {"empty", "", false, -1, kNoMedium, ""},
        {"one byte", "Q", false, -1, kNoMedium, "Q"},
        {"magic only", "QX", true, 0, 0, ""},
        {"full header", full, true, 0x0104, kMediumGps, "image"},
        {"version 260", Header({260}) + "data", true, 260, 0, "data"},
        {"version 261", Header({261}) + "data", false, -1, kNoMedium, Header({261}) + "data"},
        // The header is cut inside the medium field: the missing bytes count as zero.
        {"short header", Header({0x0101, 0, 0, 0x0A0B0C0D}).substr(0, 30), true, 0x0101, 0x0C0D, ""},
        {"100 bytes", Header({0x0101, 5}).substr(0, 100), true, 0x0101, 0, ""},
        {"version 0x0105", Header({0x0105}).substr(0, 100), false, -1, kNoMedium, Header({0x0105}).substr(0, 100)},
    };
    TempDir dir("binary");
    for (const auto& c : cases) {
        BinaryFile file(dir.write("f.bin", c.bytes));
        ASSERT_TRUE(file.opened()) << c.name;
        EXPECT_EQ(file.hasHeader(), c.hasHeader) << c.name;
        EXPECT_EQ(file.version(), c.version) << c.name;
        EXPECT_EQ(file.medium(), c.medium) << c.name;
        EXPECT_EQ(file.totalSize(), c.bytes.size()) << c.name;
        EXPECT_EQ(ImageOf(file), c.image) << c.name;
    }
}

TEST(BinaryFile, ReadsTheHeaderFields) {
    TempDir dir("binary");
    BinaryFile file(dir.write("a.qpb", Header({0x0104, 1000, 0xCAFEF00D, kMediumNandFlash, 0x123400, 2, 1, 77})));
    // size() returns the header field as written, 1000, although this file is only 128 bytes long;
    // totalSize() is the one that measures the file.
    EXPECT_EQ(file.size(), 1000u);
    EXPECT_EQ(file.startAddress(), 0x123400u);
    EXPECT_EQ(file.options(), 2u);
    EXPECT_EQ(file.downloadKind(), 1);
    EXPECT_EQ(file.extraValue(), 77u);
    EXPECT_EQ(file.mediumName(), "NAND flash");
    EXPECT_EQ(file.name(), dir.file("a.qpb"));
}

TEST(BinaryFile, CheckValueFromVersion259AndTrailerFromOptionsBit0) {
    struct Case {
        std::uint16_t version;
        std::uint32_t options;
        bool hasCheckValue;
        bool hasTrailer;
    };
    // The two rules are independent. A check value exists from version 259 on, and 0x0101 is only
    // 257. A trailer exists when bit 0 of the options is clear, so options 3 means none.
    const Case cases[] = {
        {258, 0, false, true},
        {259, 0, true, true},
        {260, 1, true, false},
        {0x0101, 3, false, false},
    };
    TempDir dir("binary");
    for (const auto& c : cases) {
        BinaryFile file(dir.write("f.qpb", Header({c.version, 1000, 0x11223344, 0, 0, c.options})));
        // Starts at 0 so that the later comparison also shows that a file without a check value
        // leaves no other number here.
        std::uint32_t value = 0;
        EXPECT_EQ(file.hasCheckValue(value), c.hasCheckValue) << c.version;
        EXPECT_EQ(value, c.hasCheckValue ? 0x11223344u : 0u) << c.version;
        EXPECT_EQ(file.hasTrailer(), c.hasTrailer) << c.version;
    }
}

TEST(BinaryFile, AFileThatCannotBeOpenedGivesAReaderThatIsNotOpened) {
    TempDir dir("binary");
    BinaryFile file(dir.file("missing.bin"));
    EXPECT_FALSE(file.opened());
    // Questions about the header and medium have a neutral answer without a file; the getters
    // below have no value to give and throw.
    EXPECT_FALSE(file.hasHeader());
    EXPECT_EQ(file.medium(), kNoMedium);
    EXPECT_EQ(file.mediumName(), "unknown");
    EXPECT_THROW(file.size(), cvArgumentException);
    EXPECT_THROW(file.startAddress(), cvArgumentException);
    EXPECT_THROW(file.totalSize(), cvArgumentException);
    EXPECT_THROW(file.version(), cvArgumentException);
    EXPECT_THROW(file.source(), cvArgumentException);

    // A missing archive is handled like a missing file: the constructor raises nothing and the
    // caller has to ask opened().
    EXPECT_FALSE(BinaryFile(dir.file("missing.qpk"), "fw.bin").opened());
}

TEST(BinaryFile, OpensArchiveMembersByContainer) {
    TempDir dir("binary");
    const std::string package = dir.file("p.qpk");
    WriteArchive(package, {{"app.qpb", Header({0x0104, 4, 0, 1, 0x8000}) + "data", true, {}},
                           {"raw.bin", "raw member", true, {}}});
    // The member was written as app.qpb, so the name is matched without regard to case here too.
    BinaryFile app(package, "APP.qpb");
    EXPECT_TRUE(app.hasHeader());
    EXPECT_EQ(app.mediumName(), "kite12");
    EXPECT_EQ(ImageOf(app), "data");
    BinaryFile raw(package, "raw.bin");
    EXPECT_FALSE(raw.hasHeader());
    EXPECT_EQ(ImageOf(raw), "raw member");

    // A damaged member is a read error, not a file that is missing.
    const std::string damaged = dir.file("d.qpk");
    // Stored so that Patch finds the text; changing three letters breaks the checksum but not the
    // length.
    WriteArchive(damaged, {{"fw.bin", "raw member", false, {}}});
    test::Patch(damaged, "raw", "RAW");
    // The lambda only constructs the reader, so the damage has to surface in the constructor and
    // not at a later read.
    EXPECT_EQ(test::IoErrorOf([&] { BinaryFile(damaged, "fw.bin"); }),
              "Read error while accessing fw.bin in package " + damaged);
}

TEST(QpbSummary, DescribesTheFileOrSaysError) {
    TempDir dir("binary");
    const std::string package = dir.write("a.qpb", Header({0x0104, 1000, 0, kMediumGps, 0x123400}) + "xyz");
    const std::string raw = dir.write("b.bin", std::string(300, 'r'));
    const std::string unknown = dir.write("c.qpb", Header({0x0104, 0xFFFFFFFF, 0, 0x42}));
    // The size is the file's own, 128 + 3 = 131, and the header's claim follows in brackets. The
    // origin is printed as eight hexadecimal digits.
    EXPECT_EQ(QpbSummary(package), package + " origin 00123400 size 131 (1000) target GPS");
    EXPECT_EQ(QpbSummary(raw), raw + " origin 00000000 size 300 (0) target unknown");
    // The header size is printed unsigned, so 0xFFFFFFFF must not come out as -1.
    EXPECT_EQ(QpbSummary(unknown), unknown + " origin 00000000 size 128 (4294967295) target unknown");
    EXPECT_EQ(QpbSummary(dir.file("missing.qpb")), "!ERROR!");
}

TEST(PackageOptions, ListsTheSharedNamesInByteOrder) {
    TempDir dir("options");
    const std::string package = dir.file("p.qpk");
    WriteArchive(package, {{"CONTROL", "the package text", true, {}}});
    const std::string noControl = dir.file("n.qpk");
    WriteArchive(noControl, {{"fw.bin", "x", true, {}}});

    std::string scanned;
    // Stands in for the package parser: it records the text it receives and returns integer names
    // first, string names second.
    const PackageScan scan = [&](const std::string& text) {
        scanned = text;
        return PackageOptionNames{{"B", "a", "A"}, {"S"}};
    };
    // Byte order puts capitals first: A is 0x41, B 0x42 and a 0x61.
    EXPECT_EQ(IntegerOptionNames(package, scan), "A B a");
    EXPECT_EQ(scanned, "the package text");
    EXPECT_EQ(StringOptionNames(package, scan), "S");
    // A package without options gives an empty list, which callers can tell from the error text
    // below.
    EXPECT_EQ(StringOptionNames(package, [](const std::string&) { return PackageOptionNames{}; }), "");
    EXPECT_EQ(IntegerOptionNames(noControl, scan), "!ERROR!");
    EXPECT_EQ(StringOptionNames(dir.file("missing.qpk"), scan), "!ERROR!");
}

TEST(TargetMedia, ExtensionMediaStartAt0x1000000) {
    // 0xFFFFFF is the last value below the limit, and the limit itself already counts as an
    // extension medium.
    EXPECT_FALSE(IsExtensionMedium(0xFFFFFF));
    EXPECT_TRUE(IsExtensionMedium(0x1000000));
    EXPECT_TRUE(IsExtensionMedium(kMediumNandFlash));
    EXPECT_FALSE(IsExtensionMedium(kNoMedium));
    EXPECT_EQ(MediumName(0x100), "wren2");
    EXPECT_EQ(MediumName(3), "unknown");
}

}  // namespace
}  // namespace ostrel
