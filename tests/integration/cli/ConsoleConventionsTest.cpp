// The console program as scripts see it: help and version on stdout, a
// warning for every doubtful word of the command line, "-Strict", and a
// settings file that only "-SaveSettings" writes.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/OptionTable.h"
#include "tests/support/OstrelProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// Runs the console program as a child process in a temporary home directory and judges it by exit
// status, stdout, stderr and the state of Ostrel.ini in that home. A test calls finish() first and
// reads output() or errors() after it. GoogleTest builds the fixture anew for each test, so a file
// written into home_ is seen by later runs of the same test but not by other tests. The last test
// stands outside the fixture and puts two helper programs through --help and --version in a home
// of its own.
class ConsoleConventionsTest : public ::testing::Test {
protected:
    // Without a display, so on the console.
    test::OstrelProcess Run(const std::vector<std::string>& args) {
        return test::OstrelProcess(home_.path().string(), args);
    }
    // Tells only that the file exists, so a test that writes Ostrel.ini itself has to compare the
    // text instead.
    bool SettingsWritten() const { return std::filesystem::exists(home_.file("Ostrel.ini")); }

    test::TempDir home_{"conventions-home"};
};

TEST_F(ConsoleConventionsTest, HelpListsEveryOptionOnStdoutAndTouchesNothing) {
    for (const char* help : {"--help", "-h", "-?", "-help", "/?"}) {
        // The help word comes last, behind -AutoStart and a port, so status 0 with an empty stderr
        // shows that it wins over a request to start a job.
        auto run = Run({"-AutoStart", "-COM", "COM1", help});
        EXPECT_EQ(run.finish(), 0) << help;
        EXPECT_EQ(run.errors(), "") << help;
        // Names come from the option table itself, so an option added there without a help line
        // fails here. The spaces around the name keep -C from being found in the line of -COM.
        for (const OptionSpec& option : Options())
            EXPECT_NE(run.output().find("  " + std::string(option.name) + " "), std::string::npos)
                << help << " leaves out " << option.name;
        EXPECT_NE(run.output().find("Exit status"), std::string::npos);
        EXPECT_FALSE(SettingsWritten()) << help;
    }
}

TEST_F(ConsoleConventionsTest, VersionIsOneLineOnStdout) {
    auto run = Run({"--version"});
    EXPECT_EQ(run.finish(), 0);
    // rfind with position 0 can match only at the start: it gives 0 for a prefix and npos
    // otherwise.
    EXPECT_EQ(run.output().rfind("Ostrel ", 0), 0u) << run.output();
    EXPECT_EQ(std::count(run.output().begin(), run.output().end(), '\n'), 1);
    EXPECT_FALSE(SettingsWritten());
}

TEST_F(ConsoleConventionsTest, EachDoubtfulWordGetsOneWarningAndStrictEndsWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string warning;
    };
    // The expected text may be followed by more on the same line. The --frobnicate entry ends with
    // a newline, so a "did you mean" hint after it would fail the case.
    const std::vector<Case> cases{
        {{"-bin", "fw.bin"}, "unknown option -bin (did you mean -BIN?)"},
        {{"-Autostart"}, "unknown option -Autostart (did you mean -AutoStart?)"},
        {{"--frobnicate"}, "unknown option --frobnicate\n"},
        {{"-r", "fast"}, "-r fast is not a number"},
        {{"-C", "abc"}, "-C abc is not a number: no port starts"},
        {{"-L", "0xZZ"}, "-L 0xZZ is not a hexadecimal number: the start address is 0"},
        {{"-Beep", "fw.bin", "-AutoQuit"}, "-Beep takes no value: fw.bin is ignored"},
        {{"-BIN", "-AutoQuit"}, "-BIN needs a value (FILE): it changes nothing"},
        {{"-BIN", "a.bin", "b.bin"}, "-BIN takes one value: b.bin is ignored"},
        {{"fw.bin", "-NoBanner"}, "fw.bin follows no option: it is ignored"},
        {{"-FullPathFile", "/no/such/fw.bin"}, "-FullPathFile /no/such/fw.bin does not exist: it is ignored"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Without -SaveSettings a run that starts nothing ends with 2 anyway, which could not be
        // told from the 2 of -Strict.
        args.insert(args.end(), {"-NoBanner", "-SaveSettings"});  // a run that needs no port
        auto lenient = Run(args);
        EXPECT_EQ(lenient.finish(), 0) << c.warning;
        EXPECT_NE(lenient.errors().find("Warning: " + c.warning), std::string::npos) << lenient.errors();

        // Both runs share one argument list, so -Strict alone accounts for the change from 0 to 2.
        args.push_back("-Strict");
        auto strict = Run(args);
        EXPECT_EQ(strict.finish(), 2) << c.warning;
        EXPECT_NE(strict.errors().find("Warning: " + c.warning), std::string::npos) << strict.errors();
    }
}

TEST_F(ConsoleConventionsTest, StrictStopsBeforeAnyPortOpens) {
    // Nothing listens on the mapped port: opening it would print an error.
    home_.write("Ports.ini", "[Ports]\nCOM1=rfc2217://127.0.0.1:1\n");
    auto run = Run({"-NoBanner", "-COM", "COM1", "-AutoStart", "-NoWarnings", "-Autoquit", "-Strict"});
    // A port that cannot be opened ends a run with 1, so 2 also tells the two outcomes apart.
    EXPECT_EQ(run.finish(), 2);
    // Compares the whole of stderr, so one further message fails the test. It also shows that
    // -NoWarnings does not silence warnings about the command line.
    EXPECT_EQ(run.errors(), "Warning: unknown option -Autoquit (did you mean -AutoQuit?)\n");
    EXPECT_FALSE(SettingsWritten());
}

TEST_F(ConsoleConventionsTest, OptionsApplyToTheRunOnlyUnlessSaved) {
    home_.write("Ostrel.ini", "[Download]\nRate=115200\n");
    auto plain = Run({"-NoBanner", "-r", "921600", "-COM", "COM3"});
    EXPECT_EQ(plain.finish(), 2) << "it starts nothing: " << plain.errors();
    EXPECT_EQ(test::TempDir::read(home_.file("Ostrel.ini")), "[Download]\nRate=115200\n");

    auto saved = Run({"-NoBanner", "-r", "921600", "-COM", "COM3", "-SaveSettings"});
    EXPECT_EQ(saved.finish(), 0) << saved.errors();
    const std::string settings = test::TempDir::read(home_.file("Ostrel.ini"));
    // The newline closes the value: Rate=9216000 would not pass.
    EXPECT_NE(settings.find("Rate=921600\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Port Number=COM3\n"), std::string::npos) << settings;
}

// What the user keeps in a file that this run could not parse is never
// replaced by defaults: the run says which file and why, and ends with 1.
TEST_F(ConsoleConventionsTest, SaveSettingsNeverWritesOverAFileItCouldNotParse) {
    const std::string text = "[Download]\nRate=460800\n\x01\x02\n";
    home_.write("Ostrel.ini", text);
    auto run = Run({"-NoBanner", "-r", "921600", "-SaveSettings"});
    EXPECT_EQ(run.finish(), 1) << run.errors();
    const std::string problem =
        "\"" + home_.file("Ostrel.ini") + "\" line 3 is neither a [section] nor a name=value pair";
    EXPECT_NE(
        run.errors().find("Warning: The settings were not saved: " + problem + ", and the file is left as it is\n"),
        std::string::npos)
        << run.errors();
    EXPECT_EQ(test::TempDir::read(home_.file("Ostrel.ini")), text);
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// The other programs answer --help and --version the same way, without a
// display.
TEST(OtherProgramsTest, HelpAndVersionWorkWithoutADisplay) {
    const test::TempDir home("programs-home");
    for (const std::string program : {OSTREL_SIM_PROGRAM, OSTREL_TAMSIC_PROGRAM}) {
        if (program.empty()) continue;  // tamsic is built only with Qt
        // The expected name is taken from the path, so a renamed program must print its new name.
        const std::string name = std::filesystem::path(program).filename().string();
        test::OstrelProcess help(home.path().string(), {"--help"}, program);
        EXPECT_EQ(help.finish(), 0) << name << help.errors();
        EXPECT_EQ(help.output().rfind("Usage: " + name + " ", 0), 0u) << help.output();
        test::OstrelProcess version(home.path().string(), {"--version"}, program);
        EXPECT_EQ(version.finish(), 0) << name << version.errors();
        EXPECT_EQ(version.output().rfind(name + " ", 0), 0u) << version.output();
    }
}

}  // namespace
}  // namespace ostrel
