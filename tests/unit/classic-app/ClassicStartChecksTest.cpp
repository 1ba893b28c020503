#include <gtest/gtest.h>

#include <filesystem>

#include "classic/app/ClassicStartChecks.h"
#include "tests/support/TempDir.h"

namespace ostrel::classic {
namespace {

using test::TempDir;

// The 128-byte header of a compressed binary: version, inflated size, load
// address; the data do not matter to the checks.
std::string Qpb(std::uint16_t version, std::uint32_t size, std::uint32_t address) {
    // 160 bytes leave 32 bytes of data after the header. Numbers go in low byte first: version
    // 0x103 becomes 0x03 at offset 2 and 0x01 at offset 3.
    std::string file(160, '\0');
    file[0] = 'Q', file[1] = 'X';
    file[2] = static_cast<char>(version), file[3] = static_cast<char>(version >> 8);
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<char>(size >> (8 * i));
    for (int i = 0; i < 4; ++i) file[32 + i] = static_cast<char>(address >> (8 * i));
    return file;
}

struct CheckCase {
    const char* name;
    std::vector<std::string> programs;  // the RAM downloaders present
    std::vector<std::pair<std::string, std::string>> files;
    // A plain function pointer, so the lambdas below capture nothing and get the settings and the
    // work directory as arguments. It may be null.
    void (*adjust)(ClassicSettings&, const TempDir&);
    std::string message;
};

class ClassicStartChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ClassicStartChecks, StopAStartWithTheirMessage) {
    TempDir programs("programs");
    TempDir work("work");
    for (const std::string& name : GetParam().programs) programs.write(name, "stand-in");
    ClassicSettings settings;
    // The binaries are listed by bare name below, so the checks can find them only through this
    // directory.
    settings.workingDir = work.path().string();
    for (const auto& [name, bytes] : GetParam().files) {
        work.write(name, bytes);
        // The listing order follows the case, and a message about two binaries names both of them.
        settings.binFiles.push_back(name);
    }
    // Runs after the defaults are in place, so a case can override what the lines above have set.
    if (GetParam().adjust) GetParam().adjust(settings, work);
    EXPECT_EQ(StartCheckMessage(settings, programs.path().string()), GetParam().message);
}

// Cases about anything but the downloaders use this full set, so that a missing downloader cannot
// account for their message.
const std::vector<std::string> kAllPrograms{"dwlcpu1.bin", "dwlcpu2.bin", "dwlcpu3.bin"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicStartChecks,
    ::testing::Values(
        CheckCase{"allThere", kAllPrograms, {{"fw.bin", "x"}}, nullptr, ""},
        CheckCase{"firstDownloaderMissing",
                  {"dwlcpu2.bin"},
                  {},
                  nullptr,
                  "Fatal error : wrong path\ndwlcpu1.bin could not be found"},
        CheckCase{"secondMissingAutoDetect",
                  {"dwlcpu1.bin", "dwlcpu3.bin"},
                  {},
                  [](ClassicSettings& s, const TempDir&) { s.cpuType = 0; },
                  "Fatal error : wrong path\ndwlcpu2.bin could not be found"},
        CheckCase{"secondMissingHornbeam",
                  {"dwlcpu1.bin", "dwlcpu3.bin"},
                  {},
                  [](ClassicSettings& s, const TempDir&) { s.cpuType = 1; },
                  "Fatal error : wrong path\ndwlcpu2.bin could not be found"},
        CheckCase{"secondMissingSpruce",
                  {"dwlcpu1.bin", "dwlcpu3.bin"},
                  {},
                  [](ClassicSettings& s, const TempDir&) { s.cpuType = 3; },
                  "Fatal error : wrong path\ndwlcpu2.bin could not be found"},
        CheckCase{"uploadDirectoryMissing",
                  kAllPrograms,
                  {},
                  [](ClassicSettings& s, const TempDir& w) {
                      s.upload = true;
                      s.uploadDirectory = w.file("no-such-dir");
                  },
                  "Fatal error : wrong path\nUpload directory could not be found"},
        CheckCase{"uploadDirectoryThere",
                  kAllPrograms,
                  {},
                  [](ClassicSettings& s, const TempDir& w) {
                      s.upload = true;
                      s.uploadDirectory = w.path().string();
                  },
                  ""},
        CheckCase{"twoBinariesAtAddressZero",
                  kAllPrograms,
                  {{"a.bin", "x"}, {"b.bin", "y"}},
                  nullptr,
                  "Fatal error : same binary download start address (0x00000000)\na.bin has the same start "
                  "address as b.bin"},
        CheckCase{"headerTooNew",
                  kAllPrograms,
                  {{"new.qpb", Qpb(0x103, 100, 0)}},
                  nullptr,
                  "Fatal error : Ostrel version too old to handle new.qpb"},
        CheckCase{"overlap",
                  kAllPrograms,
                  {{"a.qpb", Qpb(0x102, 1000, 0x1000)}, {"b.qpb", Qpb(0x102, 1000, 0x1400)}},
                  nullptr,
                  "Fatal error : binary download overlapping\nb.qpb overlaps a.qpb"},
        CheckCase{"noRate",
                  kAllPrograms,
                  {},
                  [](ClassicSettings& s, const TempDir&) { s.rate = ""; },
                  "Fatal error : the rate \"\" is not a number of bits per second (\"Rate\" in Ostrel.ini, or -r)"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ostrel::classic
