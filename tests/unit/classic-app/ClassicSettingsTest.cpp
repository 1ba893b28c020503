#include <gtest/gtest.h>

#include "classic/app/ClassicSettings.h"
#include "tests/support/TempDir.h"

namespace ostrel::classic {
namespace {

using test::TempDir;

TEST(ClassicSettings, ANewFileStartsWithTheClassicDefaults) {
    TempDir dir;
    ClassicSettings fresh;
    EXPECT_EQ(fresh.Load(dir.file("Ostrel.ini")).state, SettingsFileStatus::State::Missing);
    ASSERT_TRUE(fresh.Save(dir.file("Ostrel.ini")));
    ClassicSettings loaded;
    // These three fields are moved away from their defaults, so the checks below pass only if
    // Load() really sets them from the file.
    loaded.eraseFirmwareBinary = false;
    loaded.beep = true;
    loaded.cpuType = 0;
    EXPECT_EQ(loaded.Load(dir.file("Ostrel.ini")).state, SettingsFileStatus::State::Read);
    EXPECT_TRUE(loaded.eraseFirmwareBinary);
    EXPECT_FALSE(loaded.beep);
    EXPECT_EQ(loaded.cpuType, 1);
    EXPECT_EQ(loaded, ClassicSettings{});
}

// The texts are compared as whole runs of lines, so a key that is renamed, moved or added within
// them breaks the test. Lists are written as a count followed by entries numbered from 0.
TEST(ClassicSettings, SavesEveryKeyInItsSectionOrderAndFormat) {
    TempDir dir;
    ClassicSettings settings;
    settings.binFiles = {"a.bin", "b.qpb"};
    settings.startAddress = 0x1A2B;
    settings.cpuType = 3;
    ASSERT_TRUE(settings.Save(dir.file("Ostrel.ini")));
    const std::string text = TempDir::read(dir.file("Ostrel.ini"));
    EXPECT_EQ(text.find("[Download]\nWorking Dir=c:\nBin Files Number=2\nBin File #0=a.bin\nBin File #1=b.qpb\n"
                        "Port Number=COM1\nRate=115200\nErase Corvane Binary=1\n"),
              0u)
        << text;
    // Addresses are padded to eight upper-case hexadecimal digits, so 0x1A2B becomes 0x00001A2B.
    EXPECT_NE(text.find("Start Address=0x00001A2B\n"), std::string::npos);
    EXPECT_LT(text.find("[General]"), text.find("[Advanced]"));
    EXPECT_NE(text.find("[Advanced]\nDownload Place=0\nErase Whole FLASH=0\nSend FF=0\nDo Not Send Terminal Data=0\n"
                        "CPU Type=3\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Upload Size=0x00200000\nDisable Warning=0\nTry Number=20\nDisable RAM Radio Buttons=0\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Restrict Download Place"), std::string::npos);
}

// The values differ from the defaults on purpose. A new field should be added here as well: left
// at its default, it would compare equal even if neither Save() nor Load() handled it.
TEST(ClassicSettings, EveryFieldSurvivesARoundTrip) {
    TempDir dir;
    ClassicSettings changed;
    changed.workingDir = "/srv/fw";
    changed.recentWorkingDirs = {"/a", "/b"};
    changed.binFiles = {"fw.bin"};
    // The semicolon must survive inside one entry and not split it in two.
    changed.eepromFiles = {"a.e2p;b.e2p"};
    changed.cusFiles = {"x.cus", "y.cus"};
    changed.port = "rfc2217://127.0.0.1:4000";
    changed.rate = "921600";
    changed.eraseFirmwareBinary = false;
    changed.eraseCustomizationBinary = changed.eraseObjects = changed.eraseCustomizationFiles = true;
    // The largest 32-bit value shows that the address is not read through a signed type that would
    // clip it.
    changed.startAddress = 0xFFFFFFFF;
    changed.reset = changed.autoStart = changed.autoQuit = changed.beep = changed.noBanner = true;
    changed.displayOnStartUp = 2;
    changed.binAssociation = changed.qpbAssociation = changed.e2pAssociation = changed.cusAssociation = true;
    changed.downloadPlace = DownloadPlace::InternalRam;
    changed.eraseWholeFlash = changed.sendFF = changed.noTerminalData = changed.upload = true;
    changed.cpuType = 0;
    changed.uploadDirectory = "/tmp/up";
    changed.uploadFileName = "dump.bin";
    changed.uploadStartAddress = 0x10;
    changed.uploadSize = 0x400;
    changed.disableWarning = true;
    changed.tryNumber = 7;
    ASSERT_TRUE(changed.Save(dir.file("Ostrel.ini")));
    ClassicSettings loaded;
    loaded.Load(dir.file("Ostrel.ini"));
    EXPECT_EQ(loaded, changed);
}

struct LoadCase {
    const char* name;
    const char* file;
    void (*check)(const ClassicSettings&);
};

class ClassicSettingsLoad : public ::testing::TestWithParam<LoadCase> {};

// Each case must first count as readable; its own check then looks at the fields it is about.
TEST_P(ClassicSettingsLoad, ReadsTheFileItsWay) {
    TempDir dir;
    ClassicSettings settings;
    ASSERT_EQ(settings.Load(dir.write("Ostrel.ini", GetParam().file)).state, SettingsFileStatus::State::Read);
    GetParam().check(settings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicSettingsLoad,
    ::testing::Values(
        LoadCase{"disabledRamButtonsForceFlash", "[Advanced]\nDownload Place=2\nDisable RAM Radio Buttons=1\n",
                 [](const ClassicSettings& s) { EXPECT_EQ(s.downloadPlace, DownloadPlace::Flash); }},
        LoadCase{"ramPlaceKeptOtherwise", "[Advanced]\nDownload Place=2\n",
                 [](const ClassicSettings& s) { EXPECT_EQ(s.downloadPlace, DownloadPlace::InternalRam); }},
        LoadCase{"tryNumberZeroReadsTwenty", "[Advanced]\nTry Number=0\n",
                 [](const ClassicSettings& s) { EXPECT_EQ(s.tryNumber, 20); }},
        LoadCase{"missingKeysReadEmptyNotDefault", "[General]\nAutoStart=1\n",
                 [](const ClassicSettings& s) {
                     EXPECT_TRUE(s.autoStart);
                     EXPECT_FALSE(s.eraseFirmwareBinary);
                     EXPECT_EQ(s.port, "");
                     EXPECT_EQ(s.cpuType, 0);
                     EXPECT_EQ(s.uploadSize, 0u);
                 }},
        LoadCase{"cpuTypeLivesInAdvanced", "[Download]\nCPU Type=3\n[Advanced]\nCPU Type=2\n",
                 [](const ClassicSettings& s) { EXPECT_EQ(s.cpuType, 2); }},
        LoadCase{"crLfLines", "[Advanced]\r\nSend FF=1\r\n", [](const ClassicSettings& s) { EXPECT_TRUE(s.sendFF); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ClassicSettings, AFileThatCannotBeParsedIsNamedAndMayNotBeReplaced) {
    TempDir dir;
    const struct {
        // A std::string with an explicit length, because a plain C string would end at the first
        // NUL byte. The 20 counts 11 characters for the section line, 6 for "Rate=1", two NULs and
        // the line break.
        std::string text;
        std::string problem;
    } cases[] = {
        {"[Download]\nPort Number=COM2\nthis is no setting\n", "line 3 is neither a [section] nor a name=value pair"},
        {std::string("[Download]\nRate=1\0\0\n", 20), "line 2 holds a NUL byte"},
    };
    for (const auto& c : cases) {
        ClassicSettings settings;
        const SettingsFileStatus status = settings.Load(dir.write("Ostrel.ini", c.text));
        EXPECT_FALSE(status.MayBeReplaced());
        EXPECT_NE(status.problem.find(dir.file("Ostrel.ini")), std::string::npos) << status.problem;
        EXPECT_NE(status.problem.find(c.problem), std::string::npos) << status.problem;
        // The first case has a valid port line before the faulty one, and even that is not taken
        // over: a file is applied as a whole or not at all.
        EXPECT_EQ(settings, ClassicSettings{});  // the defaults stay
    }
}

// The fields are copied one by one into the job, so a field forgotten in ToJob() would keep the
// job's own default. The values here are chosen to make that visible.
TEST(ClassicSettings, TheJobTakesEveryJobField) {
    ClassicSettings settings;
    settings.workingDir = "/w";
    settings.port = "COM3";
    settings.binFiles = {"a.bin"};
    settings.downloadPlace = DownloadPlace::ExternalRam;
    settings.sendFF = true;
    settings.cpuType = 2;
    settings.upload = true;
    settings.uploadSize = 0x100;
    settings.tryNumber = 5;
    const ClassicJob job = settings.ToJob();
    // The working directory is checked through pathOf(), which joins it with the file name.
    EXPECT_EQ(job.pathOf("a.bin"), "/w/a.bin");
    EXPECT_EQ(job.portName, "COM3");
    EXPECT_EQ(job.binaries, settings.binFiles);
    EXPECT_EQ(job.downloadPlace, DownloadPlace::ExternalRam);
    EXPECT_TRUE(job.sendFF);
    EXPECT_EQ(job.cpuType, 2);
    EXPECT_TRUE(job.upload);
    EXPECT_EQ(job.uploadSize, 0x100u);
    EXPECT_EQ(job.tryNumber, 5);
}

}  // namespace
}  // namespace ostrel::classic
