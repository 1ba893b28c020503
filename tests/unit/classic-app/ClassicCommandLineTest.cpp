#include <gtest/gtest.h>

#include "app/CommandLineWarnings.h"
#include "classic/app/ClassicCommandLine.h"
#include "classic/app/ClassicOptionTable.h"
#include "tests/support/TempDir.h"

namespace ostrel::classic {
namespace {

using test::TempDir;

// "/module" stands for the program's directory, against which a relative -PATH is resolved. Pass
// `effects` to see what the options ask for beyond the settings.
ClassicSettings Applied(const std::vector<std::string>& args, ClassicCommandLineEffects* effects = nullptr) {
    ClassicSettings settings;
    const auto result = ApplyClassicCommandLine(ParseClassicCommandLine(args), settings, "/module");
    if (effects) *effects = result;
    return settings;
}

TEST(ClassicCommandLine, TheEepromValueIsOneEntrySemicolonsIncluded) {
    EXPECT_EQ(Applied({"-e", "a.e2p;b.e2p"}).eepromFiles, std::vector<std::string>{"a.e2p;b.e2p"});
}

TEST(ClassicCommandLine, OptionsOverTheSettings) {
    ClassicCommandLineEffects effects;
    const ClassicSettings s = Applied(
        {"-r",        "921600", "-PATH", ".",    "-RAM", "r.bin", "-L",      "0x2000",    "-Reset",   "-EraseAll",
         "-EraseObj", "-C",     "3",     "-COM", "COM7", "-Hide", "-Normal", "/NoBanner", "-Console", "-Serve"},
        &effects);
    EXPECT_EQ(s.rate, "921600");
    EXPECT_EQ(s.workingDir, "/module");
    EXPECT_EQ(s.recentWorkingDirs, std::vector<std::string>{"/module"});
    EXPECT_EQ(s.binFiles, std::vector<std::string>{"r.bin"});
    EXPECT_EQ(s.downloadPlace, DownloadPlace::ExternalRam);
    EXPECT_EQ(s.startAddress, 0x2000u);
    EXPECT_TRUE(s.reset && s.eraseWholeFlash && s.eraseObjects && s.noBanner);
    EXPECT_EQ(s.port, "COM7");
    EXPECT_EQ(s.displayOnStartUp, 2);  // Hide wins whatever the order
    EXPECT_TRUE(effects.simultaneous && effects.console && effects.serve);
    EXPECT_EQ(effects.simultaneousPorts, 3);
}

TEST(ClassicCommandLine, AFileOpenedByItsPathJoinsTheListOfItsExtension) {
    TempDir dir;
    // The upper-case extension shows that the list is chosen without regard to case. The path is
    // split, so the directory becomes the working directory and only the name is stored.
    const std::string path = dir.write("Params.E2P", "");
    const ClassicSettings s = Applied({"-FullPathFile", path});
    EXPECT_EQ(s.workingDir, dir.path().string());
    EXPECT_EQ(s.eepromFiles, std::vector<std::string>{"Params.E2P"});
    EXPECT_TRUE(s.binFiles.empty());
}

TEST(ClassicCommandLine, OstrelOnlyOptionsAreUnknownHere) {
    const auto warnings =
        CommandLineWarnings(ParseClassicCommandLine({"-INTRAM", "x.bin", "-NoWarnings", "-Beep"}), ClassicOptions());
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("unknown option -INTRAM", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1].rfind("unknown option -NoWarnings", 0), 0u) << warnings[1];
    EXPECT_EQ(Applied({"-INTRAM", "x.bin"}).binFiles, std::vector<std::string>{});
}

TEST(ClassicCommandLine, HelpListsTheClassicOptionsWithTheExitStatuses) {
    const std::string help = ClassicUsageText();
    EXPECT_EQ(help.rfind("Usage: ostrel-classic", 0), 0u);
    for (const char* text : {"-Serve", "-SaveSettings", "-Json", "-Strict", "-FullPathFile PATH", "Exit status",
                             "Examples:", "$XDG_CONFIG_HOME/ostrel-classic", "/usr/share/ostrel/classic"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    EXPECT_EQ(help.find("-INTRAM"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::classic
