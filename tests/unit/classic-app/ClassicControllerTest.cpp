// The controller as the window and the remote-control service drive it:
// the start warnings, the remote host's starts and refusals, remote mode,
// and what the shutdown saves. Jobs run on an in-memory line that never
// answers, so each one runs until it is stopped.
#include <gtest/gtest.h>

#include <algorithm>

#include "classic/app/ClassicController.h"
#include "tests/support/TempDir.h"
#include "tests/support/FakeLine.h"

namespace ostrel::classic {
namespace {

using test::TempDir;

// Status, message and warning texts share one log, told apart by a prefix, so a test can check
// their order across kinds. Questions are kept separately and get the reply set in `answer`, which
// is "No" unless a test changes it.
class RecordingView : public ClassicView {
public:
    void ShowBanner(const std::string&, const std::string&) override {}
    void Open(const std::string&, int) override {}
    void SetCaption(const std::string& text) override { caption = text; }
    void ShowStatus(const std::string& text) override { log.push_back("status " + text); }
    void ShowMessage(const std::string& text) override { log.push_back("message " + text); }
    void ShowWarning(const std::string& text) override { log.push_back("warning " + text); }
    bool AskYesNo(const std::string& question) override {
        asked.push_back(question);
        return answer;
    }
    void Close() override {}
    void SetRemoteMode(bool connected) override { remoteMode = connected; }

    std::string caption;
    std::vector<std::string> log;
    std::vector<std::string> asked;
    bool answer = false;
    bool remoteMode = false;
};

// Ends are stored as "port code", for example "COM3 1", so one comparison covers the port, the
// code and the order.
class RecordingRemote : public RemoteEvents {
public:
    void DownloadEnded(const std::string& port, std::int32_t code) override {
        ends.push_back(port + " " + std::to_string(code));
    }
    void FlashInfoFound(const std::string&, const std::string&, std::uint32_t) override {}
    std::vector<std::string> ends;
};

class ClassicControllerTest : public ::testing::Test {
protected:
    ClassicControllerTest() {
        // Only the names of these program files matter to the tests; on a silent line no job gets
        // far enough to need real content.
        for (const char* name : {"dwlcpu1.bin", "dwlcpu2.bin", "dwlcpu3.bin"}) programs.write(name, "stand-in");
        work.write("fw.bin", "firmware");
    }

    // The controller over `args`, its jobs on lines that never answer.
    ClassicController& Start(std::vector<std::string> args = {}) {
        controller = std::make_unique<ClassicController>(view, home.path().string(), ParseClassicCommandLine(args));
        controller->SetProgramDirectory(programs.path().string());
        controller->InitInstance();
        ClassicSettings& s = controller->Settings();
        s.workingDir = work.path().string();
        s.binFiles = {"fw.bin"};
        ClassicTimings silent;
        silent.bootFrameAnswer = silent.handshakeAnswer = silent.speedByteAnswer = silent.xmodemAnswer = 3600000;
        silent.endPause = 0;
        controller->Manager()->SetTimings(silent);
        controller->Manager()->SetLineFactory([](const std::string&) {
            auto target = test::ClassicTarget();
            target->waitWhenEmpty = true;
            return std::make_unique<test::FakeLine>(target);
        });
        return *controller;
    }

    // Stops jobs that a test left running while the view and the directories still exist. A test
    // may also end in remote mode, where Shutdown() without an argument does not shut down.
    ~ClassicControllerTest() override {
        if (controller) controller->Shutdown(true);
    }

    TempDir home{"classic-home"};
    TempDir programs{"classic-programs"};
    TempDir work{"classic-work"};
    RecordingView view;
    // Declared last so that it is destroyed first: it reports to `view` and uses the directories
    // above.
    std::unique_ptr<ClassicController> controller;
};

// `set` is a plain function pointer, so the lambdas in the cases must not capture. The questions
// are only the beginnings of the expected texts.
struct WarningCase {
    const char* name;
    void (*set)(ClassicSettings&);
    std::vector<std::string> questions;  // asked in this order when each is answered "Yes"
};

class ClassicStartWarnings : public ClassicControllerTest, public ::testing::WithParamInterface<WarningCase> {};

// With "No", just the first question appears and nothing starts; with "Yes", the whole list
// appears in order and one job runs. For two questions that means 1 and then 2 asked. A case
// without questions starts under both answers.
TEST_P(ClassicStartWarnings, AreAskedInOrderAndTheFirstNoStopsTheStart) {
    for (const bool answer : {false, true}) {
        view.asked.clear();
        view.answer = answer;
        ClassicController& c = Start();
        GetParam().set(c.Settings());
        c.StartOrAbort();
        const std::vector<std::string>& questions = GetParam().questions;
        const std::size_t expected = answer ? questions.size() : std::min<std::size_t>(1, questions.size());
        ASSERT_EQ(view.asked.size(), expected);
        for (std::size_t i = 0; i < expected; ++i) EXPECT_EQ(view.asked[i].rfind(questions[i], 0), 0u) << view.asked[i];
        const bool started = answer || GetParam().questions.empty();
        EXPECT_EQ(c.WindowDownloadRunning(), started);
        EXPECT_EQ(c.Manager()->Count(), started ? 1u : 0u);
        if (started) c.StartOrAbort();  // aborts
        // Gives the aborted job time to end before its controller is destroyed. The next pass then
        // begins with a fresh controller and without this case's settings.
        c.RunUntilIdle(10);
        controller.reset();
    }
}

// Kept short on purpose: the test compares only the start of each question, so the rest of the
// wording may change freely.
const std::string kErase = "WARNING !!!\nYou are about to erase the whole FLASH";
const std::string kRam = "WARNING !!!\nYou are about to download in RAM";
const std::string kAddress = "WARNING !!!\nThe download address is not equal to 0";

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicStartWarnings,
    ::testing::Values(WarningCase{"none", [](ClassicSettings&) {}, {}},
                      WarningCase{"noTerminalDataAsksNothing", [](ClassicSettings& s) { s.noTerminalData = true; }, {}},
                      WarningCase{"eraseWholeFlash", [](ClassicSettings& s) { s.eraseWholeFlash = true; }, {kErase}},
                      WarningCase{"allThreeInOrder",
                                  [](ClassicSettings& s) {
                                      s.eraseWholeFlash = true;
                                      s.downloadPlace = DownloadPlace::ExternalRam;
                                      s.startAddress = 0x100;
                                  },
                                  {kErase, kRam}},  // the address warning is for FLASH only
                      WarningCase{"addressWithFlash", [](ClassicSettings& s) { s.startAddress = 0x100; }, {kAddress}},
                      WarningCase{"disabled",
                                  [](ClassicSettings& s) {
                                      s.eraseWholeFlash = true;
                                      s.disableWarning = true;
                                  },
                                  {}}),
    [](const auto& param) { return std::string(param.param.name); });

// StartOrAbort() is one button: the first call starts, and a second call during the download
// aborts. While the window's download runs, a remote client is not accepted; it is again once the
// job has ended, not merely been told to stop.
TEST_F(ClassicControllerTest, AnAbortedWindowDownloadEndsWithCode1AndFreesThePort) {
    ClassicController& c = Start();
    c.StartOrAbort();
    ASSERT_TRUE(c.WindowDownloadRunning());
    EXPECT_FALSE(c.AcceptsRemoteClient());
    c.StartOrAbort();
    c.RunUntilIdle(10);
    EXPECT_FALSE(c.WindowDownloadRunning());
    EXPECT_TRUE(c.AcceptsRemoteClient());
    EXPECT_EQ(view.log.back(), "status Process aborted by user");
}

TEST_F(ClassicControllerTest, ARemoteStartOnABusyPortAnswers2AndLeavesTheRunningJobAlone) {
    ClassicController& c = Start();
    RecordingRemote remote;
    c.SetRemoteEvents(&remote);
    c.EnterRemoteMode();
    const ClassicJob job = c.Settings().ToJob();
    ASSERT_EQ(c.StartRemoteDownload("COM3", job), 0);
    EXPECT_EQ(c.StartRemoteDownload("COM3", job), 2);
    // Pending events are delivered before the check on `ends`, so an end wrongly reported for the
    // refused start would show up there.
    c.HandlePendingEvents();
    ASSERT_EQ(c.RunningProgress().size(), 1u);
    EXPECT_EQ(c.RunningProgress()[0].port, "COM3");
    EXPECT_TRUE(remote.ends.empty());
    // Only the same port is refused; a second port runs beside the first, and each job later
    // reports its own end with code 1.
    EXPECT_EQ(c.StartRemoteDownload("COM4", job), 0);
    c.StopRemoteDownload("COM3");
    c.StopRemoteDownload("COM4");
    c.RunUntilIdle(10);
    EXPECT_EQ(remote.ends, (std::vector<std::string>{"COM3 1", "COM4 1"}));
}

// The window uses the default port COM1, which the remote job already holds. The refusal is shown
// as a message and must not mark the remote job as failed, so its error code stays 0. The entry
// disappears from Jobs() only after that job is stopped and has ended.
TEST_F(ClassicControllerTest, AWindowStartOnABusyPortCannotInitializeAndLeavesTheJobAlone) {
    ClassicController& c = Start();
    ASSERT_EQ(c.StartRemoteDownload("COM1", c.Settings().ToJob()), 0);
    c.StartOrAbort();
    EXPECT_FALSE(c.WindowDownloadRunning());
    EXPECT_NE(std::find(view.log.begin(), view.log.end(),
                        "message Could not initialize download\na download already runs on COM1"),
              view.log.end());
    const std::vector<ClassicJobDisplay> jobs = c.Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].port, "COM1");
    EXPECT_TRUE(jobs[0].remote);
    EXPECT_EQ(jobs[0].errorCode, 0);
    c.StopRemoteDownload("COM1");
    c.RunUntilIdle(10);
    EXPECT_TRUE(c.Jobs().empty());
}

TEST_F(ClassicControllerTest, TheShutdownStopsAndReportsAJobTheLeavingClientLeftRunning) {
    ClassicController& c = Start();
    c.EnterRemoteMode();
    ASSERT_EQ(c.StartRemoteDownload("COM2", c.Settings().ToJob()), 0);
    // Leaving remote mode does not stop the job; the shutdown that follows does, and the view
    // hears of the abort. A start after that returns 3 instead of reaching for a manager that is
    // gone.
    c.LeaveRemoteMode();
    c.Shutdown();
    EXPECT_TRUE(c.HasShutDown());
    EXPECT_NE(std::find(view.log.begin(), view.log.end(), "status Process aborted by user"), view.log.end());
    EXPECT_EQ(c.StartRemoteDownload("COM2", c.Settings().ToJob()), 3);  // no manager any more
}

// Two plain binaries give 121, the prepared .qpb gives 120 and seven files give 123. The seven
// names were never written to disk, so the number of files is checked before the files are looked
// for. No refusal leaves a job in the manager.
TEST_F(ClassicControllerTest, RemoteStartsAreRefusedWithTheCodesOfTheStartChecks) {
    ClassicController& c = Start();
    work.write("a.bin", "a");
    std::string qpb(160, '\0');
    qpb[0] = 'Q', qpb[1] = 'X', qpb[2] = 0x03, qpb[3] = 0x01;
    work.write("new.qpb", qpb);
    ClassicJob job = c.Settings().ToJob();
    job.binaries = {"fw.bin", "a.bin"};
    EXPECT_EQ(c.StartRemoteDownload("COM1", job), 121);
    job.binaries = {"new.qpb"};
    EXPECT_EQ(c.StartRemoteDownload("COM1", job), 120);
    job.binaries = {"1.bin", "2.bin", "3.bin", "4.bin", "5.bin", "6.bin", "7.bin"};
    EXPECT_EQ(c.StartRemoteDownload("COM1", job), 123);
    EXPECT_EQ(c.Manager()->Count(), 0u);
}

TEST_F(ClassicControllerTest, RemoteModeSetsTheCaptionAndLocksTheStartButton) {
    ClassicController& c = Start();
    const std::string normal = c.Caption();
    c.EnterRemoteMode();
    EXPECT_EQ(view.caption, normal + " - A remote client is connected");
    EXPECT_TRUE(view.remoteMode);
    c.StartOrAbort();
    EXPECT_FALSE(c.WindowDownloadRunning());
    // A shutdown request during a remote session has no effect, so HasShutDown() stays false.
    // Leaving remote mode then restores the caption exactly as it was.
    c.Shutdown();
    EXPECT_FALSE(c.HasShutDown());  // a connected client keeps the program up
    c.LeaveRemoteMode();
    EXPECT_EQ(view.caption, normal);
    EXPECT_FALSE(view.remoteMode);
}

TEST_F(ClassicControllerTest, TheWindowSavesAtShutdownButNeverOverAFileItCouldNotParse) {
    home.write("Ostrel.ini", "[General]\nBeep=1\n");
    ClassicController& c = Start({"-Reset"});
    c.Shutdown();
    EXPECT_NE(TempDir::read(home.file("Ostrel.ini")).find("Reset=1"), std::string::npos);
    // The first controller must be gone before the file is replaced, so that it cannot write over
    // the broken text.
    controller.reset();

    const std::string unparsable = "[Download]\nnot a setting\n";
    home.write("Ostrel.ini", unparsable);
    Start({"-Reset"}).Shutdown();
    // -Reset changed a setting in this run too, yet the file stays the same byte for byte.
    EXPECT_EQ(TempDir::read(home.file("Ostrel.ini")), unparsable);
    // The log spans both runs, so finding the parse warning at the front also shows that the first
    // run logged nothing.
    EXPECT_NE(view.log.front().find("line 2 is neither a [section] nor a name=value pair"), std::string::npos);
    EXPECT_NE(view.log.back().find("The settings were not saved"), std::string::npos);
}

TEST_F(ClassicControllerTest, TheConsoleSavesOnlyWithSaveSettings) {
    home.write("Ostrel.ini", "[General]\nBeep=1\n");
    ClassicController& c = Start({"-Reset"});
    c.UseConsoleConventions();
    c.Shutdown();
    EXPECT_EQ(TempDir::read(home.file("Ostrel.ini")), "[General]\nBeep=1\n");
    controller.reset();
    ClassicController& saving = Start({"-Reset", "-SaveSettings"});
    saving.UseConsoleConventions();
    saving.Shutdown();
    EXPECT_NE(TempDir::read(home.file("Ostrel.ini")).find("Reset=1"), std::string::npos);
    EXPECT_EQ(saving.ExitCode(), 0);
    controller.reset();

    // A -SaveSettings that must leave the file alone is a failed run.
    home.write("Ostrel.ini", "[Download]\nnot a setting\n");
    ClassicController& refused = Start({"-Reset", "-SaveSettings"});
    refused.UseConsoleConventions();
    refused.Shutdown();
    EXPECT_EQ(TempDir::read(home.file("Ostrel.ini")), "[Download]\nnot a setting\n");
    EXPECT_EQ(refused.ExitCode(), 1);
}

}  // namespace
}  // namespace ostrel::classic
