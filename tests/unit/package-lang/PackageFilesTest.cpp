// The package layer over real files: binary headers on disk and package
// archives.
#include <gtest/gtest.h>

#include "package/archive/ArchiveWriter.h"
#include "package/binary/TargetMedia.h"
#include "package/bridge/BinaryFileHeaders.h"
#include "package/bridge/PackageOptionScan.h"
#include "package/interp/DefaultPackage.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// A binary package: header version 259 naming a medium, then the image.
std::string BinaryWithMedium(std::uint32_t medium) {
    // Everything not set below stays zero, including the 16 bytes of image after the first 128.
    std::string bytes(128 + 16, '\0');
    bytes[0] = 'Q';
    bytes[1] = 'X';
    // Low byte first: 0x03 and 0x01 make 0x0103, which is 259.
    bytes[2] = 0x03;
    bytes[3] = 0x01;
    // Stores the medium in bytes 28 to 31, lowest byte first.
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(medium >> (8 * i));
    return bytes;
}

TEST(PackageFiles, DefaultPackageReadsTheMediaFromTheBinaries) {
    test::TempDir dir("default-media");
    dir.write("gps.qpb", BinaryWithMedium(kMediumGps));
    dir.write("nand.qpb", BinaryWithMedium(kMediumNandFlash));
    dir.write("raw.bin", "raw data without a header");
    JobContext options;
    options.workingDir = dir.path().string();
    // NAND is listed before GPS on purpose: the plugin lines come out with GPS first, while the
    // file lines keep this order. The file without a header and the missing one add no plugins but
    // still get their lines.
    options.binFiles = {"raw.bin", "missing.bin", "nand.qpb", "gps.qpb"};
    options.doNotSendTerminalData = true;
    BinaryFileHeaders headers;
    EXPECT_EQ(GenerateDefaultPackage(options, headers),
              "corvane package[1.0] named \"default\"\n{\n"
              "file: \"builtin:gps_dwlder.plg\";\nfile: \"builtin:gps_hazel.plg\";\n"
              "file: \"builtin:nand_wren2.plg\";\n"
              "file: \"raw.bin\";\nfile: \"missing.bin\";\nfile: \"nand.qpb\";\nfile: \"gps.qpb\";\n}\n");

    const BinaryHeaderInfo header = headers.read(dir.file("gps.qpb"));
    EXPECT_TRUE(header.hasCheckValue());
    EXPECT_EQ(header.medium, kMediumGps);
    // A missing file is reported through the flag and not by an exception.
    EXPECT_FALSE(headers.read(dir.file("missing.bin")).opened);
}

TEST(PackageFiles, OptionListsComeFromTheSharedBlockOfTheArchive) {
    test::TempDir dir("package-options");
    const std::string good = dir.file("good.qpk");
    WriteArchive(
        good, {{"control", "corvane package[1.0] named \"p\"\nSHAREDVARS { integer B; integer A; string S; }\n{ }"}});
    const std::string broken = dir.file("broken.qpk");
    WriteArchive(broken, {{"CONTROL", "corvane package[1.0] named \"p\" SHAREDVARS { integer A }"}});
    EXPECT_EQ(IntegerOptionNames(good, PackageOptionScan()), "A B");
    EXPECT_EQ(StringOptionNames(good, PackageOptionScan()), "S");
    EXPECT_EQ(IntegerOptionNames(broken, PackageOptionScan()), "");
    EXPECT_EQ(IntegerOptionNames(dir.file("none.qpk"), PackageOptionScan()), "!ERROR!");
}

}  // namespace
}  // namespace ostrel
