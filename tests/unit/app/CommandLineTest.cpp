#include <gtest/gtest.h>

#include <filesystem>

#include "app/ApplyCommandLine.h"
#include "app/CommandLineParser.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLineParser, SplitsOptionsAndValues) {
    struct Case {
        Args args;
        std::string option;
        std::size_t index;
        std::string value;
    };
    const std::vector<Case> cases = {
        {{"-BIN", "-AutoStart"}, "-BIN", 0, ""},                    // an option is no value
        {{"-Beep", "fw.bin", "-AutoStart"}, "-Beep", 0, "fw.bin"},  // a flag swallows a word
        {{"-L", "-5"}, "-L", 0, "-5"},                              // dash and digit: not an option
        {{"-PATH", "-"}, "-PATH", 0, "-"},                          // one character: not an option
        {{"/r", "9600"}, "-r", 0, "9600"},                          // slash spelling
        {{"-PATH", "/r"}, "-PATH", 0, ""},                          // even where a path was meant
        {{"-PATH", "/fw", "/data"}, "-PATH", 1, "/data"},           // other slash words are values
        {{"/Unknown", "x"}, "-Unknown", 0, ""},
        {{"-e", "a", "b", "c"}, "-e", 2, "c"},                       // later words join the option
        {{"-COM", "COM1", "-COM", "COM2", "x"}, "-COM", 0, "COM1"},  // first occurrence wins
        {{"-COM", "COM1", "-COM", "COM2", "x"}, "-COM", 1, "x"},
        {{"-COM", "COM1"}, "-COM", 1, ""},
        {{"-bin", "x"}, "-BIN", 0, ""},  // names are case-sensitive
    };
    for (const Case& c : cases) {
        CommandLineParser p;
        p.Parse(c.args);
        EXPECT_EQ(p.Value(c.option, c.index), c.value)
            << ::testing::PrintToString(c.args) << " " << c.option << "[" << c.index << "]";
    }
}

TEST(CommandLineParser, CountsDistinctOptions) {
    CommandLineParser p;
    // "lost" comes before any option and belongs to none. The two spellings of NoBanner count
    // once, which with -X and -Console makes 3.
    EXPECT_EQ(p.Parse(Args{"lost", "-NoBanner", "/NoBanner", "-X", "-Console"}), 3u);
    EXPECT_TRUE(p.Has("-NoBanner"));
    EXPECT_FALSE(p.Has("lost"));
    const char* argv[] = {"ostrel", "-r", "460800"};
    CommandLineParser q;
    // This form takes argv as main receives it and skips the program name in front, so one option
    // remains.
    EXPECT_EQ(q.Parse(3, argv), 1u);
    EXPECT_EQ(q.Value("-r"), "460800");
}

class ApplyCommandLineTest : public ::testing::Test {
protected:
    // Parses with a new parser each time but works on the shared settings_. The directory is
    // passed only as the place of the program and does not have to exist.
    CommandLineEffects Apply(const Args& args) {
        CommandLineParser p;
        p.Parse(args);
        return ApplyCommandLine(p, settings_, "/opt/ostrel");
    }

    AppSettings settings_;
};

TEST_F(ApplyCommandLineTest, ValuesOverrideTheSettings) {
    Apply({"-r", "460800", "-COM", "COM7", "-e", "a.e2p;b.e2p", "-L", "0x10000", "-PATH", "/fw"});
    EXPECT_EQ(settings_.rate, "460800");
    EXPECT_EQ(settings_.port, "COM7");
    // One value can hold several files, separated by semicolons.
    EXPECT_EQ(settings_.eepromFiles, (std::vector<std::string>{"a.e2p", "b.e2p"}));
    EXPECT_EQ(settings_.startAddress, 0x10000u);
    EXPECT_EQ(settings_.workingDir, "/fw");
    EXPECT_EQ(settings_.recentWorkingDirs, std::vector<std::string>{"/fw"});
}

TEST_F(ApplyCommandLineTest, StartAddressForms) {
    struct Case {
        Args args;
        std::uint32_t address;
    };
    for (const Case& c : std::vector<Case>{{{"-L", "10000"}, 0x10000},
                                           {{"-L", "0XfF"}, 0xFF},
                                           {{"-L", "none"}, 0},
                                           {{"-L", "-Reset"}, 0x1234}}) {  // empty value: unchanged
        settings_.startAddress = 0x1234;
        Apply(c.args);
        EXPECT_EQ(settings_.startAddress, c.address) << c.args[1];
    }
}

TEST_F(ApplyCommandLineTest, EmptyValuesChangeNothing) {
    settings_.binFiles = {"old.bin"};
    // Each option is followed by another option or by nothing, so all four have an empty value. An
    // old list or a default must not be wiped by that.
    Apply({"-BIN", "-COM", "-r", "-e"});
    EXPECT_EQ(settings_.binFiles, std::vector<std::string>{"old.bin"});
    EXPECT_EQ(settings_.port, "COM1");
    EXPECT_EQ(settings_.rate, "115200");
}

TEST_F(ApplyCommandLineTest, LastBinaryOptionInTableOrderWins) {
    struct Case {
        Args args;
        std::string file;
        int place;
    };
    for (const Case& c :
         std::vector<Case>{{{"-INTRAM", "c.bin", "-RAM", "b.bin", "-BIN", "a.bin"}, "c.bin", kPlaceInternalRam},
                           {{"-RAM", "b.bin", "-BIN", "a.bin"}, "b.bin", kPlaceExternalRam},
                           {{"-BIN", "a.bin"}, "a.bin", kPlaceFlash}}) {
        settings_ = AppSettings();
        Apply(c.args);
        EXPECT_EQ(settings_.binFiles, std::vector<std::string>{c.file});
        EXPECT_EQ(settings_.downloadPlace, c.place);
    }
}

// A flag that is absent leaves its setting alone: reset stays true without -Reset, and beep stays
// false without -Beep. A stored setting can therefore not be switched off with these flags.
TEST_F(ApplyCommandLineTest, FlagsOnlySwitchOn) {
    settings_.reset = true;
    settings_.beep = false;
    Apply({"-NoWarnings", "-EraseAll", "/EraseObj", "-AutoStart", "-AutoQuit", "-NoBanner"});
    EXPECT_TRUE(settings_.reset);
    EXPECT_FALSE(settings_.beep);
    EXPECT_TRUE(settings_.disableWarnings);
    EXPECT_TRUE(settings_.eraseWholeFlash);
    EXPECT_TRUE(settings_.eraseObjects);
    EXPECT_TRUE(settings_.autoStart);
    EXPECT_TRUE(settings_.autoQuit);
    EXPECT_TRUE(settings_.noBanner);
}

// The parser gives fw.bin to -Beep as its value, so no binary is set, yet the flag still takes
// effect.
TEST_F(ApplyCommandLineTest, BeepSwallowsTheFollowingFile) {
    Apply({"-Beep", "fw.bin", "-AutoStart"});
    EXPECT_TRUE(settings_.beep);
    EXPECT_TRUE(settings_.binFiles.empty());
}

TEST_F(ApplyCommandLineTest, DisplayOptionsHaveFixedPrecedence) {
    struct Case {
        Args args;
        int display;
        bool automation;
    };
    for (const Case& c : std::vector<Case>{{{"-Hide", "-Normal"}, kDisplayHidden, false},
                                           {{"-Minimize", "-Normal"}, kDisplayMinimized, false},
                                           {{"-Normal"}, kDisplayNormal, false},
                                           {{"-Normal", "-Embedding"}, kDisplayHidden, true}}) {
        settings_.displayOnStartUp = kDisplayMinimized;
        const CommandLineEffects e = Apply(c.args);
        EXPECT_EQ(e.automation, c.automation);
        EXPECT_EQ(e.registerServer, c.automation);  // "-Embedding" also registers
        EXPECT_EQ(settings_.displayOnStartUp, c.display) << c.args[0];
    }
}

TEST_F(ApplyCommandLineTest, PathDotIsTheModuleDirectory) {
    // The dot is replaced before the directory is stored, so the recent list holds the full path
    // as well.
    Apply({"-PATH", "."});
    EXPECT_EQ(settings_.workingDir, "/opt/ostrel");
    EXPECT_EQ(settings_.recentWorkingDirs, std::vector<std::string>{"/opt/ostrel"});
}

TEST_F(ApplyCommandLineTest, EffectsThatAreNotSettings) {
    struct Case {
        Args args;
        bool simultaneous;
        int ports;
        bool reg, unreg, end;
    };
    for (const Case& c : std::vector<Case>{{{"-C", "3"}, true, 3, false, false, false},
                                           {{"-C", "many"}, true, 0, false, false, false},
                                           {{"-C"}, true, 0, false, false, false},
                                           {{"-regserver"}, false, 0, true, false, true},
                                           {{"-unregserver", "-regserver"}, false, 0, true, true, true}}) {
        const CommandLineEffects e = Apply(c.args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(e.simultaneous, c.simultaneous);
        EXPECT_EQ(e.simultaneousPorts, c.ports);
        EXPECT_EQ(e.registerServer, c.reg);
        EXPECT_EQ(e.unregisterServer, c.unreg);
        EXPECT_EQ(e.endAtOnce, c.end);
    }
    EXPECT_EQ(settings_, AppSettings()) << "-C and registration are not stored";
}

class FullPathFileTest : public ApplyCommandLineTest {
protected:
    FullPathFileTest() {
        std::filesystem::create_directories(real_);
        std::filesystem::create_directory_symlink(real_, temp_.path() / "link");
        for (const char* name : {"Fw.QPB", "a.bin", "p.E2P", "c.cus", "notes.txt"}) {
            temp_.write("real dir/" + std::string(name), "x");
        }
    }

    test::TempDir temp_{"fullpath"};
    std::filesystem::path real_ = std::filesystem::canonical(temp_.path()) / "real dir";
};

TEST_F(FullPathFileTest, ResolvesThePathAndReplacesTheListOfItsExtension) {
    // Through a symbolic link, with doubled slashes and a "..": the stored
    // directory is the real one, the stored name keeps its case.
    const std::string viaLink = temp_.path().string() + "//link/../link/Fw.QPB";
    Apply({"-FullPathFile", viaLink});
    EXPECT_EQ(settings_.workingDir, real_.string());
    EXPECT_EQ(settings_.recentWorkingDirs, std::vector<std::string>{real_.string()});
    EXPECT_EQ(settings_.binFiles, std::vector<std::string>{"Fw.QPB"});

    struct Case {
        const char* name;
        const std::vector<std::string>* list;
    };
    for (const Case& c : std::vector<Case>{
             {"a.bin", &settings_.binFiles}, {"p.E2P", &settings_.eepromFiles}, {"c.cus", &settings_.cusFiles}}) {
        settings_ = AppSettings();
        Apply({"-FullPathFile", (real_ / c.name).string()});
        EXPECT_EQ(*c.list, std::vector<std::string>{c.name});
    }
}

TEST_F(FullPathFileTest, OtherFilesOnlySetTheDirectoryAndMissingOnesNothing) {
    // An extension that belongs to no list still changes the working directory. A file that does
    // not exist changes nothing at all, not even the directory, although its parent exists.
    Apply({"-FullPathFile", (real_ / "notes.txt").string()});
    EXPECT_EQ(settings_.workingDir, real_.string());
    EXPECT_TRUE(settings_.binFiles.empty());

    settings_ = AppSettings();
    Apply({"-FullPathFile", (real_ / "missing.bin").string()});
    EXPECT_EQ(settings_, AppSettings());
}

TEST_F(FullPathFileTest, WinsOverTheOtherBinaryOptions) {
    // -INTRAM is the strongest of the other binary options, so beating it along with -BIN places
    // -FullPathFile above the fixed order.
    Apply({"-FullPathFile", (real_ / "a.bin").string(), "-INTRAM", "i.bin", "-BIN", "b.bin"});
    EXPECT_EQ(settings_.binFiles, std::vector<std::string>{"a.bin"});
}

}  // namespace
}  // namespace ostrel
