// The controller as the remote-control service drives it, with a whole job
// on ostrel-sim: the service learns the flash and the end of the job it
// started, on the main thread, in that order.
#include <gtest/gtest.h>

#include "classic/app/ClassicController.h"
#include "tests/integration/classic/ClassicJobFixture.h"

namespace ostrel::test {
namespace {

using namespace ostrel::classic;

// A view for a job that should run without a word to the user: a message or a warning fails the
// test with its text. A question is answered with no, so a job that needed a yes would not go on
// unnoticed.
class QuietView : public ClassicView {
public:
    void ShowBanner(const std::string&, const std::string&) override {}
    void Open(const std::string&, int) override {}
    void SetCaption(const std::string&) override {}
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string& text) override { ADD_FAILURE() << text; }
    void ShowWarning(const std::string& text) override { ADD_FAILURE() << text; }
    bool AskYesNo(const std::string&) override { return false; }
    void Close() override {}
};

// Both kinds of event go into one list as text, so a single list shows their number, their order
// and their values.
class RecordingRemote : public RemoteEvents {
public:
    void DownloadEnded(const std::string& port, std::int32_t code) override {
        events.push_back("ended " + port + " " + std::to_string(code));
    }
    void FlashInfoFound(const std::string& port, const std::string& name, std::uint32_t sizeKb) override {
        events.push_back("flash " + port + " " + name + " " + std::to_string(sizeKb));
    }
    std::vector<std::string> events;
};

class ClassicControllerRun : public ClassicJobFixture {};

TEST_F(ClassicControllerRun, ARemoteJobReportsItsFlashThenItsEnd) {
    file("fw.bin", Pattern(2000));
    startSim({"--personality", "classic-rom"});
    dir.write("Ports.ini", "[Ports]\nCOM4=" + sim->url() + "\n");
    QuietView view;
    ClassicController controller(view, dir.path().string(), ParseClassicCommandLine({}));
    controller.SetProgramDirectory(programs.path().string());
    RecordingRemote remote;
    controller.SetRemoteEvents(&remote);
    controller.InitInstance();
    controller.Manager()->SetTimings(timings);
    ASSERT_TRUE(controller.AcceptsRemoteClient());
    controller.EnterRemoteMode();
    // The name is relative to the job's working directory, which the fixture has set to the place
    // where fw.bin was written.
    job.binaries = {"fw.bin"};
    // 0 means that the job was started, not that it has finished; its outcome comes later as an
    // event.
    ASSERT_EQ(controller.StartRemoteDownload("COM4", job), 0);
    controller.RunUntilIdle(20);
    // Exactly two events are required before the list is indexed, so a repeated report fails too.
    ASSERT_EQ(remote.events.size(), 2u);
    EXPECT_EQ(remote.events[0].rfind("flash COM4 ", 0), 0u) << remote.events[0];
    EXPECT_NE(remote.events[0].back(), ' ');
    EXPECT_EQ(remote.events[1], "ended COM4 0");
    // Reading the flash stops the simulator, so it waits until the job's end has been reported.
    EXPECT_EQ(Slice(flash(), 0, 2000), Pattern(2000));
    controller.LeaveRemoteMode();
    controller.Shutdown();
}

}  // namespace
}  // namespace ostrel::test
