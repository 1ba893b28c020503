// Archive members, plain files and the rule that resolves a name in its
// container, over archives that the tests write themselves.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Exceptions.h"
#include "package/archive/ArchiveWriter.h"
#include "package/archive/Sources.h"
#include "tests/support/TempDir.h"
#include "tests/unit/package-files/ArchiveFixtures.h"

namespace ostrel {
namespace {

using test::IoErrorOf;
using test::Noise;
using test::Patch;
using test::TempDir;

// The opened member is a temporary that lives until the whole expression ends, so the text is
// complete before the source is destroyed. Opening and reading happen in one call, so an error
// from either step reaches the caller.
std::string ReadMember(const std::string& archive, const std::string& member) {
    return ReadAll(*OpenArchiveMember(archive, member));
}

TEST(ArchiveMember, ReadsStoredDeflatedAndEmptyMembersWhateverTheCase) {
    TempDir dir("archive");
    const std::string firmware = Noise(200000);
    // tm_year counts from 1900 and tm_mon from 0, so these values mean 9 February 2014, 09:30. The
    // seconds stay 0 and are not compared; ZIP times hold them only in steps of two.
    std::tm time{};
    time.tm_year = 2014 - 1900;
    time.tm_mon = 1;
    time.tm_mday = 9;
    time.tm_hour = 9;
    time.tm_min = 30;
    const std::string path = dir.file("p.qpk");
    WriteArchive(path, {{"Control", "package text", true, time},
                        {"FW.bin", firmware, false, {}},
                        {"big.bin", firmware, true, {}},
                        {"empty", "", true, {}}});

    const auto control = OpenArchiveMember(path, "control");
    // The size is that of the unpacked text, 12 characters, although the member is deflated.
    EXPECT_EQ(control->size(), 12u);
    EXPECT_EQ(control->modificationTime().tm_year, 2014 - 1900);
    EXPECT_EQ(control->modificationTime().tm_mon, 1);
    EXPECT_EQ(control->modificationTime().tm_mday, 9);
    EXPECT_EQ(control->modificationTime().tm_hour, 9);
    EXPECT_EQ(control->modificationTime().tm_min, 30);
    EXPECT_EQ(ReadAll(*control), "package text");
    EXPECT_TRUE(control->atEnd());
    // At the end a read returns 0 without touching the buffer, which is why a null pointer is
    // acceptable here.
    EXPECT_EQ(control->read(nullptr, 10), 0u);

    EXPECT_EQ(ReadMember(path, "fw.BIN"), firmware);

    // Odd-sized reads across the inflater's internal buffers.
    const auto big = OpenArchiveMember(path, "BIG.BIN");
    std::string pieces;
    // 777 does not divide 200000: after 257 full reads, 199689 bytes, 311 remain. The loop
    // therefore has to append the count that read returns, not the buffer size.
    char buffer[777];
    while (!big->atEnd()) pieces.append(buffer, big->read(buffer, sizeof buffer));
    EXPECT_EQ(pieces, firmware);

    const auto empty = OpenArchiveMember(path, "empty");
    EXPECT_EQ(empty->size(), 0u);
    // An empty member is at its end before the first read, so a loop on atEnd runs zero times.
    EXPECT_TRUE(empty->atEnd());
    EXPECT_EQ(empty->read(buffer, sizeof buffer), 0u);
}

TEST(ArchiveMember, EveryFailureIsAnIoErrorWithItsText) {
    TempDir dir("archive");
    const std::string good = dir.file("good.qpk");
    WriteArchive(good, {{"fw.bin", "firmware image", false, {}}});
    const std::string bytes = TempDir::read(good);

    const std::string missing = dir.file("missing.qpk");
    const std::string notZip = dir.write("not.qpk", "this is no archive at all");
    const std::string truncated = dir.write("cut.qpk", bytes.substr(0, bytes.size() / 2));
    const std::string badLocalHeader = dir.write("local.qpk", bytes);
    Patch(badLocalHeader, "PK\x03\x04", "XX");
    const std::string badStoredData = dir.write("crc.qpk", bytes);
    Patch(badStoredData, "firmware image", "FIRMWARE");
    // Both headers declare 20 bytes where the member holds 14.
    const std::string shortData = dir.write("short.qpk", bytes);
    Patch(shortData, std::string("\x0e\0\0\0\x0e\0\0\0", 8), std::string("\x0e\0\0\0\x14\0\0\0", 8));
    Patch(shortData, std::string("\x0e\0\0\0\x0e\0\0\0", 8), std::string("\x0e\0\0\0\x14\0\0\0", 8));
    const std::string badDeflatedData = dir.file("inflate.qpk");
    WriteArchive(badDeflatedData, {{"fw.bin", Noise(5000), true, {}}});
    {
        std::string damaged = TempDir::read(badDeflatedData);
        for (std::size_t i = 60; i < 200; ++i) damaged[i] = '\xff';
        dir.write("inflate.qpk", damaged);
    }

    struct Case {
        std::string archive;
        std::string member;
        std::string message;
    };
    const Case cases[] = {
        {missing, "control", "Cannot access package " + missing},
        {notZip, "control", "Cannot access package " + notZip},
        {truncated, "fw.bin", "Cannot access package " + truncated},
        {good, "control", "Cannot find control in package " + good},
        {good, std::string("fw.bin\0x", 8), "Cannot find " + std::string("fw.bin\0x", 8) + " in package " + good},
        {badLocalHeader, "fw.bin", "Cannot find open file fw.bin in package " + badLocalHeader},
        {badStoredData, "fw.bin", "Read error while accessing fw.bin in package " + badStoredData},
        {shortData, "fw.bin", "Read error while accessing fw.bin in package " + shortData},
        {badDeflatedData, "fw.bin", "Read error while accessing fw.bin in package " + badDeflatedData},
    };
    for (const auto& c : cases) EXPECT_EQ(IoErrorOf([&] { ReadMember(c.archive, c.member); }), c.message) << c.archive;
}

TEST(PlainFile, ReadsRegularFilesOnly) {
    TempDir dir("plain");
    const std::string path = dir.write("fw.bin", "raw bytes");
    const auto file = OpenFile(path);
    EXPECT_EQ(file->size(), 9u);
    EXPECT_EQ(ReadAll(*file), "raw bytes");
    EXPECT_TRUE(file->atEnd());
    EXPECT_TRUE(OpenFile(dir.write("empty", ""))->atEnd());

    EXPECT_EQ(IoErrorOf([&] { OpenFile(dir.file("none")); }), "Cannot open file " + dir.file("none"));
    EXPECT_EQ(IoErrorOf([&] { OpenFile(dir.path().string()); }), "Cannot open file " + dir.path().string());
}

TEST(OpenSource, ResolvesNamesByTheirContainer) {
    TempDir dir("sources");
    WriteArchive(dir.file("builtins.qpf"),
                 {{"dwlder_kite.bin", "builtin downloader", true, {}}, {"ab", "builtin ab", true, {}}});
    SetModuleDirectory(dir.path().string());
    const std::string package = dir.file("job.qpk");
    WriteArchive(package, {{"fw.bin", "package member", true, {}}});
    std::filesystem::create_directory(dir.file("work"));
    dir.write("work/fw.bin", "plain file");
    const std::string nowhere = dir.file("nowhere");

    struct Case {
        std::string name;
        std::string container;
        std::string content;  // or the error text
    };
    const Case cases[] = {
        {"dwlder_kite.bin", ":builtin:", "builtin downloader"},
        {"builtin:dwlder_kite.bin", "", "builtin downloader"},
        {"builtin:ab", "", "builtin ab"},
        // Nine characters: an ordinary file name.
        {"builtin:a", "", "Cannot open file builtin:a"},
        {"fw.bin", dir.file("work"), "plain file"},
        {"fw.bin", package, "package member"},
        {"fw.bin", nowhere, "Cannot access package " + nowhere},
        // A folder that is not there holds plain files all the same: an
        // absolute name is that file, a bare one is named in the folder.
        {dir.file("work/fw.bin"), FolderContainer("c:"), "plain file"},
        {"fw.bin", FolderContainer(nowhere), "Cannot open file " + nowhere + "/fw.bin"},
        {"fw.bin", FolderContainer(dir.file("work")), "plain file"},
        {dir.file("work/fw.bin"), "", "plain file"},
    };
    for (const auto& c : cases) {
        std::string got;
        const std::string error = IoErrorOf([&] { got = ReadAll(*OpenSource(c.name, c.container)); });
        EXPECT_EQ(error.empty() ? got : error, c.content) << c.name << " in " << c.container;
    }
    EXPECT_EQ(BuiltinArchivePath("/opt/ostrel"), "/opt/ostrel/builtins.qpf");
    SetModuleDirectory("");
}

TEST(PackageContainer, IsThePackageUnlessOtherFilesAreBeingDownloaded) {
    struct Case {
        bool hasPackageFile;
        bool extraFilesActive;
        std::string container;
    };
    const Case cases[] = {
        {true, false, "/w/p.qpk"},
        {true, true, FolderContainer("/w")},
        {false, false, FolderContainer("/w")},
        {false, true, FolderContainer("/w")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageContainer({c.hasPackageFile, c.extraFilesActive, "/w/p.qpk", "/w"}), c.container);
}

}  // namespace
}  // namespace ostrel
