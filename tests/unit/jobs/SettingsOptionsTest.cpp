#include <gtest/gtest.h>

#include "jobs/SettingsOptions.h"
#include "link/cpu/CpuFamilies.h"
#include "settings/AppSettings.h"

namespace ostrel {
namespace {

using Files = std::vector<std::string>;

TEST(FillFromSettings, CopiesTheSettingsForThePortOfTheStart) {
    AppSettings s;
    s.workingDir = "/fw";
    s.rate = "460800";
    s.binFiles = {"a.bin"};
    s.eepromFiles = {"p.e2p"};
    s.cusFiles = {"c.cus"};
    s.eraseEmbrio = s.reset = s.eraseWholeFlash = true;
    s.startAddress = 0x10000;
    s.downloadPlace = kPlaceExternalRam;
    s.upload = false;  // the upload fields travel anyway
    s.uploadDirectory = "/up";
    s.uploadStartAddress = 0x100;
    s.tryNumber = 7;
    const DownloadOptions o = FillFromSettings(s, "COM3");
    EXPECT_EQ(o.port, "COM3");
    EXPECT_EQ(o.workingDir, "/fw");
    EXPECT_EQ(o.rate, "460800");
    EXPECT_EQ(o.binFiles, Files{"a.bin"});
    EXPECT_EQ(o.eepromFiles, Files{"p.e2p"});
    EXPECT_EQ(o.cusFiles, Files{"c.cus"});
    EXPECT_TRUE(o.eraseEmbrio && o.reset && o.eraseWholeFlash);
    // Left unset above, so it shows that the chained assignment of the other flags does not spill
    // into this one.
    EXPECT_FALSE(o.eraseObjects);
    EXPECT_EQ(o.startAddress, 0x10000u);
    EXPECT_EQ(o.downloadPlace, kPlaceExternalRam);
    EXPECT_EQ(o.uploadDirectory, "/up");
    EXPECT_EQ(o.uploadStartAddress, 0x100u);
    // Neither uploadSize nor uploadWhole is assigned above, so these lines pin what untouched
    // settings yield.
    EXPECT_EQ(o.uploadSize, 0x200000u);
    EXPECT_TRUE(o.uploadWhole);
    EXPECT_EQ(o.tryNumber, 7);
}

TEST(FillFromSettings, CpuTypeIsAModelListRow) {
    struct Case {
        int row;
        CpuFamily family;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {2, 3}, {10, 2}, {16, 12}, {17, 0}, {-1, 0}}) {
        AppSettings s;
        s.cpuType = c.row;
        EXPECT_EQ(FillFromSettings(s, "COM1").cpuFamily, c.family) << c.row;
    }
}

}  // namespace
}  // namespace ostrel
