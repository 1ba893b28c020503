#include <gtest/gtest.h>

#include <functional>

#include "settings/AppSettings.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    AppSettings LoadText(const std::string& text) {
        AppSettings s;
        EXPECT_TRUE(s.Load(temp_.write("Ostrel.ini", text)));
        return s;
    }

    test::TempDir temp_{"settings"};
    std::string path_ = temp_.file("Ostrel.ini");
};

TEST_F(AppSettingsTest, WithoutFileEveryDefaultStays) {
    AppSettings s;
    s.port = "changed";
    EXPECT_FALSE(s.Load(path_));
    EXPECT_EQ(s.port, "changed");  // an unreadable file changes nothing
    s.ResetToDefaults();
    EXPECT_EQ(s.port, "COM1");
    EXPECT_EQ(s.rate, "115200");
    EXPECT_EQ(s.workingDir, "c:");
    EXPECT_TRUE(s.beep);
    EXPECT_TRUE(s.uploadWhole);
    EXPECT_EQ(s.uploadSize, 0x200000u);
    EXPECT_EQ(s.uploadFileName, "Upload.bin");
    EXPECT_EQ(s.tryNumber, 20);
}

TEST_F(AppSettingsTest, SavesEveryKeyInItsOrderAndFormat) {
    AppSettings s;
    s.recentWorkingDirs = {"/w"};
    s.binFiles = {"fw.bin", "app.qpb"};
    s.eepromFiles = {"a.e2p"};
    s.cusFiles = {"c.cus"};
    s.startAddress = 0xabcdef;
    s.uploadStartAddress = 0xFFFFFFFF;
    s.cpuType = 13;
    s.displayOnStartUp = kDisplayHidden;
    ASSERT_TRUE(s.Save(path_));
    EXPECT_EQ(test::TempDir::read(path_),
              "[Download]\nWorking Dir=c:\n"
              "Working Dirs Number=1\nWorking Dir #0=/w\n"
              "Bin Files Number=2\nBin File #0=fw.bin\nBin File #1=app.qpb\n"
              "E2p Files Number=1\nE2p File #0=a.e2p\n"
              "Cus Files Number=1\nCus File #0=c.cus\n"
              "Port Number=COM1\nRate=115200\nErase Objects=0\nErase Customization Files=0\n"
              "Erase Embrio application=0\nStart Address=0x00ABCDEF\nReset=0\nCPU Type=13\n\n"
              "[General]\nAutoStart=0\nAutoQuit=0\nBeep=1\nRaise window=0\nFlash window=0\n"
              "No Banner Display=0\nDisplay On StartUp=2\nVigil awareness=0\nBin Association=0\n"
              "Qpb Association=0\nE2p Association=0\nCus Association=0\n\n"
              "[Advanced]\nDownload Place=0\nErase Whole FLASH=0\nDo Not Send Terminal Data=0\n"
              "Upload=0\nUpload Whole=1\nUpload File Directory=c:\nUpload File Name=Upload.bin\n"
              "Upload Start Address=0xFFFFFFFF\nUpload Size=0x00200000\nDisable Warning=0\n"
              "Try Number=20\nRestrict Download Place=0\n\n");
}

TEST_F(AppSettingsTest, SaveAndLoadKeepEveryField) {
    AppSettings s;
    s.workingDir = "/data/fw";
    s.port = "COM9";
    s.rate = "921600";
    s.eraseObjects = s.eraseCustomization = s.eraseEmbrio = s.reset = true;
    s.autoStart = s.autoQuit = s.flashWindow = s.raiseWindow = s.noBanner = true;
    s.beep = s.uploadWhole = false;
    s.binAssociation = s.qpbAssociation = s.e2pAssociation = s.cusAssociation = true;
    s.vigilAwareness = s.eraseWholeFlash = s.doNotSendTerminalData = s.upload = true;
    s.disableWarnings = s.verify = s.leaveLatencyAlone = true;
    s.displayOnStartUp = kDisplayMinimized;
    s.downloadPlace = kPlaceExternalRam;
    s.cpuType = 7;
    s.startAddress = 0x80000000;
    s.uploadStartAddress = 0x1000;
    s.uploadSize = 0x10;
    s.uploadDirectory = "/up";
    s.uploadFileName = "dump.bin";
    s.tryNumber = 3;
    s.recentWorkingDirs = {"/a", "/b"};
    s.binFiles = {"x.bin"};
    s.eepromFiles = {"p.e2p", "q.e2p"};
    s.cusFiles = {"c.cus"};
    ASSERT_TRUE(s.Save(path_));
    // A flag of our own is written only when on, after the usual keys.
    EXPECT_NE(test::TempDir::read(path_).find("Restrict Download Place=0\nVerify after download=1\n"),
              std::string::npos);
    AppSettings loaded;
    ASSERT_TRUE(loaded.Load(path_));
    EXPECT_EQ(loaded, s);
}

// A present file does not fall back to the defaults; odd values read as 0.
TEST_F(AppSettingsTest, LoadsOddFiles) {
    struct Case {
        const char* what;
        const char* text;
        std::function<void(const AppSettings&)> check;
    };
    const std::vector<Case> cases = {
        {"missing keys read as empty or 0", "[General]\nAutoQuit=1\n",
         [](const AppSettings& s) {
             EXPECT_FALSE(s.beep);
             EXPECT_FALSE(s.uploadWhole);
             EXPECT_EQ(s.port, "");
             EXPECT_EQ(s.uploadSize, 0u);
             EXPECT_TRUE(s.autoQuit);
         }},
        {"try number 0 falls back to 20", "[Advanced]\nTry Number=0\n",
         [](const AppSettings& s) { EXPECT_EQ(s.tryNumber, 20); }},
        {"non-numeric try number falls back to 20", "[Advanced]\nTry Number=many\n",
         [](const AppSettings& s) { EXPECT_EQ(s.tryNumber, 20); }},
        {"restricted place forces internal RAM", "[Advanced]\nDownload Place=0\nRestrict Download Place=5\n",
         [](const AppSettings& s) { EXPECT_EQ(s.downloadPlace, kPlaceInternalRam); }},
        {"addresses are hexadecimal, prefix optional",
         "[Download]\nStart Address=10000\n[Advanced]\nUpload Start Address=0x1f\nUpload Size=zz\n",
         [](const AppSettings& s) {
             EXPECT_EQ(s.startAddress, 0x10000u);
             EXPECT_EQ(s.uploadStartAddress, 0x1Fu);
             EXPECT_EQ(s.uploadSize, 0u);
         }},
        {"booleans are any integer", "[General]\nBeep=-3\nAutoStart=yes\n",
         [](const AppSettings& s) {
             EXPECT_TRUE(s.beep);
             EXPECT_FALSE(s.autoStart);
         }},
        {"lists follow their count",
         "[Download]\nE2p Files Number=2\nE2p File #1=b\nE2p File #0=a\n"
         "E2p File #2=not counted\n",
         [](const AppSettings& s) {
             EXPECT_EQ(s.eepromFiles, (std::vector<std::string>{"a", "b"}));
         }},
        {"a negative or absurd count reads no phantom entries",
         "[Download]\nBin Files Number=2000000000\nBin File #0=x.bin\nCus Files Number=-4\n",
         [](const AppSettings& s) {
             ASSERT_LE(s.binFiles.size(), 3u);
             EXPECT_EQ(s.binFiles.front(), "x.bin");
             EXPECT_TRUE(s.cusFiles.empty());
         }},
        {"odd pairs and sections are harmless", "[[]\n==\n[Download]\n=orphan\nPort Number=COM4\n",
         [](const AppSettings& s) { EXPECT_EQ(s.port, "COM4"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(LoadText(c.text));
    }
}

// Such a file is not one a save would give back: it leaves the defaults and
// may not be replaced, and the status says where it went wrong.
TEST_F(AppSettingsTest, AFileThatCannotBeReadOrParsedLeavesTheDefaults) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"a line that is no pair", [&] { temp_.write("Ostrel.ini", "[Download]\nRate=460800\n\x01garbage\n"); },
         "\"" + path_ + "\" line 3 is neither a [section] nor a name=value pair"},
        {"a NUL byte", [&] { temp_.write("Ostrel.ini", std::string("[Download]\r\nRate=4\0\r\n", 21)); },
         "\"" + path_ + "\" line 2 holds a NUL byte: it is not a settings file"},
        {"not a file", [&] { std::filesystem::create_directory(path_); },
         "\"" + path_ + "\" cannot be read: Is a directory"},
        {"a link to itself", [&] { std::filesystem::create_symlink(path_, path_); },
         "\"" + path_ + "\" cannot be read: Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path_);
        c.make();
        AppSettings s;
        const SettingsFileStatus status = s.Load(path_);
        EXPECT_FALSE(status);
        EXPECT_FALSE(status.MayBeReplaced());
        EXPECT_EQ(status.problem, c.problem);
        EXPECT_EQ(s, AppSettings());
    }
    std::filesystem::remove_all(path_);
    EXPECT_TRUE(AppSettings().Load(path_).MayBeReplaced());  // a missing file is made by the save
}

// Reading takes one carriage return off a line's end: a value that ends in
// some must still come back from a save as it was, save after save.
TEST_F(AppSettingsTest, ASaveGivesBackWhatWasLoadedByteForByte) {
    for (const char* text : {"[Download]\nRate=4\r\r", "[Download]\r\nRate=4\r\r\r\n", "[Download]\nRate=\r\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        const AppSettings loaded = LoadText(text);
        ASSERT_TRUE(loaded.Save(path_));
        const std::string saved = test::TempDir::read(path_);
        AppSettings reloaded;
        ASSERT_TRUE(reloaded.Load(path_));
        EXPECT_EQ(reloaded, loaded);
        EXPECT_EQ(reloaded.rate.back(), '\r');
        ASSERT_TRUE(reloaded.Save(path_));
        EXPECT_EQ(test::TempDir::read(path_), saved);
    }
}

TEST_F(AppSettingsTest, EmptyListsWriteNoKeys) {
    AppSettings s;
    ASSERT_TRUE(s.Save(path_));
    EXPECT_EQ(test::TempDir::read(path_).find("Files Number"), std::string::npos);
    s.binFiles = {"stale.bin"};
    ASSERT_TRUE(s.Load(path_));
    EXPECT_TRUE(s.binFiles.empty());
}

TEST_F(AppSettingsTest, SaveFailureSaysWhy) {
    std::filesystem::create_directory(path_);  // a directory cannot be written as a file
    std::string error;
    EXPECT_FALSE(AppSettings().Save(path_, &error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

TEST(AppSettingsWorkingDir, RecentListKeepsFiveDistinctEntries) {
    AppSettings s;
    for (const char* dir : {"/1", "/2", "/3", "/4", "/5"}) s.SetWorkingDir(dir);
    s.SetWorkingDir("/6");
    EXPECT_EQ(s.recentWorkingDirs, (std::vector<std::string>{"/2", "/3", "/4", "/5", "/6"}));
    s.SetWorkingDir("/data");
    s.SetWorkingDir("/DATA");  // differs only in case: not added, but becomes the directory
    EXPECT_EQ(s.workingDir, "/DATA");
    EXPECT_EQ(s.recentWorkingDirs.back(), "/data");
    EXPECT_EQ(s.recentWorkingDirs.size(), 5u);
    s.SetWorkingDir("");
    EXPECT_EQ(s.workingDir, "");
    EXPECT_EQ(s.recentWorkingDirs.back(), "/data");
}

TEST(AppSettingsBinaries, RemoveQpbFilesKeepsTheRest) {
    AppSettings s;
    s.binFiles = {"a.qpb", "b.bin", "C.QPB", "d.qpk", "qpb"};
    s.RemoveQpbFiles();
    EXPECT_EQ(s.binFiles, (std::vector<std::string>{"b.bin", "d.qpk", "qpb"}));
}

}  // namespace
}  // namespace ostrel
