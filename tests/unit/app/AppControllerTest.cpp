#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppController.h"
#include "ostrel/Version.h"
#include "tests/support/FakeJob.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// Records what the controller shows, in order.
class RecordingView : public AppView {
public:
    // Each recorded entry starts with a word for the call, followed by its arguments, so a test
    // can look for a kind of call by prefix or compare the full text.
    void ShowBanner(const std::string& name, const std::string& version) override {
        log.push_back("banner " + name + " V. " + version);
    }
    void Open(const std::string& caption, int display) override {
        log.push_back("open " + caption + " " + std::to_string(display));
    }
    void SetCaption(const std::string& caption) override { log.push_back("caption " + caption); }
    void ShowStatus(const std::string& text) override { log.push_back("status " + text); }
    void ShowMessage(const std::string& text) override { log.push_back("message " + text); }
    void ShowWarning(const std::string& text) override { log.push_back("warning " + text); }
    // The answer is always "No", so any question that is asked stops the action behind it. Tests
    // that need the action to go on must suppress the question.
    bool AskYesNo(const std::string& question) override {
        log.push_back("ask " + question);
        return false;
    }
    // Stands for copying the window's fields into the settings. An empty pageRate leaves the rate
    // alone, which lets a test see a stored rate survive.
    void StoreInto(AppSettings& settings) override {
        if (!pageRate.empty()) settings.rate = pageRate;
    }
    void Close() override { log.push_back("close"); }

    bool Logged(const std::string& prefix) const {
        for (const std::string& line : log) {
            // rfind with start position 0 can only match at the very beginning, so this is a
            // prefix test that does not search the rest of the line.
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    std::vector<std::string> log;
    std::string pageRate;  // what the user typed into the rate field
};

class RecordingServer : public AutomationServer {
public:
    void Register() override { calls.push_back("register"); }
    void Unregister() override { calls.push_back("unregister"); }
    void StartServing() override { calls.push_back("serve"); }
    void StopServing() override { calls.push_back("stop"); }
    std::vector<std::string> calls;
};

class AppControllerTest : public ::testing::Test {
protected:
    // Runs start-up and, when it did not end already, the normal shutdown.
    bool Run(const std::vector<std::string>& args) {
        CommandLineParser cmd;
        cmd.Parse(args);
        AppController controller(view_, temp_.path().string(), cmd, &server_);
        // The controller has to be reachable as the current one from its construction on, before
        // InitInstance runs.
        EXPECT_EQ(AppController::Current(), &controller);
        const bool stayed = controller.InitInstance();
        // A false result from InitInstance means that the shutdown has already taken place, so it
        // is called here only when start-up stayed.
        EXPECT_EQ(controller.HasShutDown(), !stayed);
        if (stayed) controller.Shutdown();
        return stayed;
    }

    std::string SavedFile() { return test::TempDir::read(iniPath_); }

    // Must be declared before iniPath_, whose initialiser asks it for the path.
    test::TempDir temp_{"controller"};
    std::string iniPath_ = temp_.file("Ostrel.ini");
    RecordingView view_;
    RecordingServer server_;
};

TEST_F(AppControllerTest, NoStartOptionAppliesTheCommandLineAndSaves) {
    view_.pageRate = "57600";
    EXPECT_TRUE(Run({"-COM", "COM4"}));
    EXPECT_EQ(view_.log.front(), "banner Ostrel V. " + std::string(version::productVersion));
    // The trailing 0 is the display value for a normal window. The banner has to come before the
    // window opens, hence the fixed positions 0 and 1.
    EXPECT_EQ(view_.log.at(1), "open Ostrel V. " + std::string(version::productVersion) + " 0");
    EXPECT_EQ(view_.log.back(), "close");
    EXPECT_FALSE(view_.Logged("message"));
    AppSettings saved;
    ASSERT_TRUE(saved.Load(iniPath_));
    EXPECT_EQ(saved.port, "COM4");
    EXPECT_EQ(saved.rate, "57600");  // the pages are copied in before saving
    EXPECT_TRUE(server_.calls.empty());
}

TEST_F(AppControllerTest, StartsFromTheStoredSettings) {
    AppSettings stored;
    stored.noBanner = true;
    stored.rate = "230400";
    ASSERT_TRUE(stored.Save(iniPath_));
    Run({"-Hide"});
    EXPECT_FALSE(view_.Logged("banner"));
    EXPECT_TRUE(view_.Logged("open Ostrel V. "));
    // With the stored noBanner no banner entry is logged, so the window's entry is the first one.
    // It carries the 2 for hidden that -Hide put in place of the stored display value.
    EXPECT_NE(view_.log.front().find(" 2"), std::string::npos);
    AppSettings saved;
    saved.Load(iniPath_);
    EXPECT_EQ(saved.rate, "230400");
    EXPECT_EQ(saved.displayOnStartUp, kDisplayHidden);
}

TEST_F(AppControllerTest, RegistrationOptionsEndStartUp) {
    // The options are given in reverse, yet registering comes first: the order of the calls is
    // fixed and does not follow the command line.
    EXPECT_FALSE(Run({"-unregserver", "-regserver", "-NoBanner"}));
    EXPECT_EQ(server_.calls, (std::vector<std::string>{"register", "unregister"}));
    EXPECT_TRUE(std::filesystem::exists(iniPath_));  // ended through the normal shutdown
    EXPECT_EQ(view_.log.back(), "close");
}

TEST_F(AppControllerTest, AutomationModeNeverWritesTheSettings) {
    EXPECT_TRUE(Run({"-Embedding", "-AutoStart"}));
    // "-Embedding" registers the server as well as serving, and the stop comes from the shutdown.
    EXPECT_EQ(server_.calls, (std::vector<std::string>{"register", "serve", "stop"}));
    EXPECT_TRUE(view_.Logged("caption Ostrel V. "));
    EXPECT_NE(view_.log.at(2).find(" - Automation server mode"), std::string::npos);
    EXPECT_FALSE(view_.Logged("message"));  // no automatic start in automation mode
    EXPECT_FALSE(std::filesystem::exists(iniPath_));
}

// Without the builtin archive every start is refused with code 5, which
// shows what was attempted without any port.
TEST_F(AppControllerTest, StartRequestsRunOnlyWhenTheyApply) {
    struct Case {
        std::vector<std::string> args;
        bool start;
        bool resultFiles;
    };
    for (const Case& c : std::vector<Case>{{{"-AutoStart"}, true, false},
                                           {{"-C", "2"}, false, true},
                                           {{"-C", "0", "-AutoStart"}, false, false},
                                           {{"-C", "x"}, false, false}}) {
        view_.log.clear();
        std::filesystem::remove(temp_.file("Dwl.trc"));
        Run(c.args);
        EXPECT_EQ(view_.Logged("status Check your installation"), c.start) << c.args[0];
        EXPECT_EQ(std::filesystem::exists(temp_.file("Dwl.trc")), c.resultFiles) << c.args[0];
        if (c.resultFiles) {
            EXPECT_EQ(test::TempDir::read(temp_.file("Exit.trc")), "0");
        }
    }
}

TEST_F(AppControllerTest, StartWarningsAreAskedInOrderAndANoStopsTheStart) {
    temp_.write("x.bin", "image");  // a file that passes the checks before the start
    Run({"-AutoStart", "-EraseAll", "-RAM", "x.bin", "-L", "0x100", "-PATH", temp_.path().string()});
    std::vector<std::string> asked;
    for (const std::string& line : view_.log)
        if (line.rfind("ask ", 0) == 0) asked.push_back(line);
    ASSERT_EQ(asked.size(), 1u);  // the first "No" ends the questions
    EXPECT_NE(asked[0].find("erase the whole FLASH"), std::string::npos);
    EXPECT_FALSE(view_.Logged("status"));  // nothing was started

    view_.log.clear();
    Run({"-AutoStart", "-EraseAll", "-NoWarnings"});
    EXPECT_FALSE(view_.Logged("ask "));
    EXPECT_TRUE(view_.Logged("status Check your installation"));
}

TEST_F(AppControllerTest, UnwritableSettingsAreReportedAndShutdownCompletes) {
    const std::string missingDir = temp_.file("missing");
    CommandLineParser cmd;
    cmd.Parse({"-NoBanner"});
    AppController controller(view_, missingDir, cmd, &server_);
    ASSERT_TRUE(controller.InitInstance());
    controller.Shutdown();
    ASSERT_TRUE(view_.Logged("warning The settings were not saved to \"" + missingDir + "/Ostrel.ini\""));
    EXPECT_EQ(view_.log.back(), "close");
}

// A settings file that cannot be read or parsed is the user's, whatever it
// holds: the window says so once, at start-up, and its exit leaves the file
// alone; the console's -SaveSettings says so again and ends with 1.
TEST_F(AppControllerTest, ASettingsFileThatCannotBeReadOrParsedIsNeverReplaced) {
    struct Case {
        const char* what;
        bool console;
        bool directory;  // Ostrel.ini is a directory: it cannot be read
    };
    for (const Case& c : {Case{"window, no pairs", false, false}, Case{"window, unreadable", false, true},
                          Case{"console, no pairs", true, false}, Case{"console, unreadable", true, true}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(iniPath_);
        view_.log.clear();
        const std::string text = "[Download]\nRate=460800\nnot a pair\n";
        if (c.directory)
            std::filesystem::create_directory(iniPath_);
        else
            temp_.write("Ostrel.ini", text);
        const std::string problem = c.directory
                                        ? "\"" + iniPath_ + "\" cannot be read: Is a directory"
                                        : "\"" + iniPath_ + "\" line 3 is neither a [section] nor a name=value pair";

        CommandLineParser cmd;
        cmd.Parse({"-NoBanner", "-r", "57600", "-SaveSettings"});
        AppController controller(view_, temp_.path().string(), cmd, &server_);
        if (c.console) controller.UseConsoleConventions();
        ASSERT_TRUE(controller.InitInstance());
        EXPECT_EQ(controller.Settings().port, "COM1");  // the defaults, then the command line
        controller.Shutdown();

        std::vector<std::string> warnings;
        for (const std::string& line : view_.log)
            if (line.starts_with("warning ")) warnings.push_back(line);
        std::vector<std::string> expected{"warning " + problem +
                                          ": the defaults are used, and the file is left as it is"};
        if (c.console)
            expected.push_back("warning The settings were not saved: " + problem + ", and the file is left as it is");
        EXPECT_EQ(warnings, expected);
        EXPECT_EQ(controller.ExitCode(), c.console ? 1 : 0);
        if (c.directory)
            EXPECT_TRUE(std::filesystem::is_directory(iniPath_));
        else
            EXPECT_EQ(SavedFile(), text);
    }
}

// An automation download holds the shutdown back while it runs, and only
// then: whether it ends by itself, is stopped, or was refused at once.
TEST_F(AppControllerTest, AutomationDownloadsHoldTheShutdownOnlyWhileTheyRun) {
    struct Case {
        const char* what;
        std::optional<ErrorCode> endsWith;  // none: runs until stopped
        bool builtins;                      // without them every start is refused
    };
    for (const Case& c :
         {Case{"ends by itself", 0, true}, Case{"stopped", std::nullopt, true}, Case{"refused", 0, false}}) {
        if (c.builtins)
            temp_.write("builtins.qpf", "PK");
        else
            std::filesystem::remove(temp_.file("builtins.qpf"));
        CommandLineParser cmd;
        cmd.Parse({"-Embedding"});
        AppController controller(view_, temp_.path().string(), cmd, &server_);
        ASSERT_TRUE(controller.InitInstance());
        controller.Manager()->SetThreadFactory([&](bool, JobEventSink& events, JobServices) {
            return std::make_unique<test::FakeJob>(events, c.endsWith);
        });
        controller.StartDownload("COM3", false);
        if (c.builtins) {
            controller.StartDownload("COM3", false);  // refused, busy: COM3's job goes on
            controller.Shutdown();
            EXPECT_FALSE(controller.HasShutDown()) << c.what;
            if (c.endsWith)
                controller.RunUntilIdle(10);
            else
                controller.Manager()->Stop("COM3");
        }
        controller.Shutdown();
        EXPECT_TRUE(controller.HasShutDown()) << c.what;
    }
}

}  // namespace
}  // namespace ostrel
