#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/TempDir.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace ostrel {
namespace {

// An exit code of -1 means that the program could not be started or was ended by a signal.
struct RunResult {
    int exitCode = -1;
    std::string errors;  // what the program wrote to stderr
};

class CommandLineRunTest : public ::testing::Test {
protected:
    // Runs the program without a display, with the scratch directory as its
    // module directory, and waits for it.
    RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), OSTREL_PROGRAM);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // Registration writes under the scratch directory, not the user's.
        std::vector<std::string> env{"OSTREL_HOME=" + home_.path().string(), "XDG_DATA_HOME=" + home_.file("data")};
        for (char** e = environ; *e; ++e) {
            const std::string_view var(*e);
            if (!var.starts_with("OSTREL_HOME=") && !var.starts_with("XDG_DATA_HOME=") &&
                !var.starts_with("DISPLAY=") && !var.starts_with("WAYLAND_DISPLAY=")) {
                env.emplace_back(var);
            }
        }
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string errors = output_.file("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        RunResult result;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return result;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.errors = test::TempDir::read(errors);
        return result;
    }

    std::string Settings() { return test::TempDir::read(iniPath_); }

    // Must be declared before iniPath_, which is initialised from it.
    test::TempDir home_{"cli-home"};
    test::TempDir output_{"cli-out"};
    std::string iniPath_ = home_.file("Ostrel.ini");
};

// The whole file, compared byte for byte, so a new or reordered key has to be entered here too. It
// mixes defaults with the options of the first run; -L 0x10000, for instance, is stored with eight
// digits.
const char* const kFirstRunFile =
    "[Download]\n"
    "Working Dir=c:\n"
    "E2p Files Number=2\n"
    "E2p File #0=a.e2p\n"
    "E2p File #1=b.e2p\n"
    "Port Number=COM7\n"
    "Rate=460800\n"
    "Erase Objects=0\n"
    "Erase Customization Files=0\n"
    "Erase Embrio application=0\n"
    "Start Address=0x00010000\n"
    "Reset=0\n"
    "CPU Type=0\n"
    "\n"
    "[General]\n"
    "AutoStart=0\n"
    "AutoQuit=0\n"
    "Beep=1\n"
    "Raise window=0\n"
    "Flash window=0\n"
    "No Banner Display=1\n"
    "Display On StartUp=0\n"
    "Vigil awareness=0\n"
    "Bin Association=0\n"
    "Qpb Association=0\n"
    "E2p Association=0\n"
    "Cus Association=0\n"
    "\n"
    "[Advanced]\n"
    "Download Place=0\n"
    "Erase Whole FLASH=0\n"
    "Do Not Send Terminal Data=0\n"
    "Upload=0\n"
    "Upload Whole=1\n"
    "Upload File Directory=c:\n"
    "Upload File Name=Upload.bin\n"
    "Upload Start Address=0x00000000\n"
    "Upload Size=0x00200000\n"
    "Disable Warning=0\n"
    "Try Number=20\n"
    "Restrict Download Place=0\n"
    "\n";

// Without a file, both directories are the one the program was started in.
std::string FirstRunFile() {
    std::string file = kFirstRunFile;
    const std::string here = "=" + std::filesystem::current_path().string() + "\n";
    for (std::size_t at; (at = file.find("=c:\n")) != std::string::npos;) file.replace(at, 4, here);
    return file;
}

TEST_F(CommandLineRunTest, FirstRunStoresTheOptionsOverTheDefaults) {
    const RunResult run = Run({"-Console", "-SaveSettings", "-r", "460800", "-COM", "COM7", "-e", "a.e2p;b.e2p", "-L",
                               "0x10000", "-NoBanner"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(Settings(), FirstRunFile());
}

TEST_F(CommandLineRunTest, SecondRunStartsFromTheStoredFile) {
    ASSERT_EQ(Run({"-Console", "-SaveSettings", "-r", "460800", "-COM", "COM7", "-e", "a.e2p;b.e2p", "-L", "0x10000",
                   "-NoBanner"})
                  .exitCode,
              0);
    const RunResult run = Run({"/Console", "-SaveSettings", "-COM", "COM3", "-BIN", "fw.bin", "-PATH", "."});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "") << "the stored No Banner Display still applies";
    std::string expected = FirstRunFile();
    const std::string home = home_.path().string();
    auto replace = [&](const std::string& from, const std::string& to) {
        expected.replace(expected.find(from), from.size(), to);
    };
    replace("Working Dir=" + std::filesystem::current_path().string() + "\n",
            "Working Dir=" + home + "\nWorking Dirs Number=1\nWorking Dir #0=" + home +
                "\nBin Files Number=1\nBin File #0=fw.bin\n");
    replace("COM7", "COM3");
    EXPECT_EQ(Settings(), expected);
}

TEST_F(CommandLineRunTest, OddValuesLoadAndAreRewrittenClean) {
    // Non-numbers, an absurd count, an empty pair: a file of pairs all the same.
    home_.write("Ostrel.ini",
                "[Download]\nRate=fast\nStart Address=nowhere\nBin Files Number=999999999\n==\n"
                "[Advanced]\nTry Number=x\nRestrict Download Place=1\n");
    const RunResult run = Run({"-Console", "-NoBanner", "-SaveSettings"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string saved = Settings();
    for (const char* line : {"Rate=fast\n", "Start Address=0x00000000\n", "Try Number=20\n", "Download Place=2\n",
                             "Beep=0\n", "No Banner Display=1\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    }
}

// What is not a settings file (a NUL byte, a line that is no pair, no file
// at all) is left alone: the run says which and why, and ends with 1.
TEST_F(CommandLineRunTest, SettingsThatCannotBeReadOrParsedAreReportedAndKept) {
    static const char kGarbage[] = "\xff\xfe\x00junk\n[General\n[Download]\nRate=fast\n";
    const std::string garbage(kGarbage, sizeof kGarbage - 1);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    for (const Case& c :
         std::vector<Case>{{"garbage", [&] { home_.write("Ostrel.ini", garbage); }, "\" line 1 holds a NUL byte"},
                           {"a directory", [&] { std::filesystem::create_directory(iniPath_); },
                            "\" cannot be read: Is a directory"}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(iniPath_);
        c.make();
        const RunResult run = Run({"-Console", "-NoBanner", "-COM", "COM2", "-SaveSettings"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find("The settings were not saved: \"" + iniPath_ + c.reason), std::string::npos)
            << run.errors;
        if (std::filesystem::is_regular_file(iniPath_))
            EXPECT_EQ(Settings(), garbage);
        else
            EXPECT_TRUE(std::filesystem::is_directory(iniPath_));
    }
}

TEST_F(CommandLineRunTest, BannerAndRegistrationEndStartUp) {
    const RunResult run = Run({"-Console", "-regserver", "-SaveSettings"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors.rfind("Ostrel V. ", 0), 0u) << run.errors;
    EXPECT_TRUE(std::filesystem::exists(iniPath_));
    EXPECT_TRUE(std::filesystem::exists(home_.file("data/dbus-1/services/ostrel.application.service")));
}

}  // namespace
}  // namespace ostrel
