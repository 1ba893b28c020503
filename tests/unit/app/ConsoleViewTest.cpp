#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "app/ConsoleView.h"
#include "app/Environment.h"

namespace ostrel {
namespace {

TEST(ConsoleView, QuestionsNeedSomeoneToSayYes) {
    struct Case {
        bool interactive;
        const char* typed;
        bool answer;
    };
    for (const Case& c : std::vector<Case>{{true, "y\n", true},
                                           {true, "yes\n", true},
                                           {true, "n\n", false},
                                           {true, "\n", false},
                                           {true, "", false},
                                           {false, "y\n", false}}) {
        std::ostringstream out;
        std::istringstream in(c.typed);
        ConsoleView view(out, in, c.interactive);
        EXPECT_EQ(view.AskYesNo("Erase?"), c.answer) << c.interactive << " " << c.typed;
        EXPECT_EQ(out.str().rfind("Erase?\n", 0), 0u);
    }
}

TEST(ConsoleView, MessagesAreLinesOnTheErrorStream) {
    std::ostringstream out;
    std::istringstream in;
    ConsoleView view(out, in, false);
    view.ShowBanner("Ostrel", "1.2.3.4");
    view.ShowMessage("done");
    view.ShowWarning("not saved");
    EXPECT_EQ(out.str(), "Ostrel V. 1.2.3.4\ndone\nWarning: not saved\n");
}

TEST(Environment, ModuleDirectoryFromHomeOrExecutable) {
    ::setenv("OSTREL_HOME", "/opt/ostrel//", 1);
    EXPECT_EQ(ProgramDirectory(), "/opt/ostrel");
    ::setenv("OSTREL_HOME", "/", 1);
    // The root keeps its only slash; cutting it like the trailing ones above would leave an empty
    // path.
    EXPECT_EQ(ProgramDirectory(), "/");
    ::unsetenv("OSTREL_HOME");
    EXPECT_EQ(ProgramDirectory(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

// Answers "y", and meanwhile lets the main thread try to draw the bars.
class DrawingWhileAsked : public PackagePrompts {
public:
    explicit DrawingWhileAsked(ConsoleView& view) : view_(view) {}
    std::string askText(const std::string&, const std::string&, const std::string&) override { return ""; }
    std::string askNumber(const std::string&, const std::string&) override { return ""; }
    bool askYesNo(const std::string&, const std::string&) override {
        // The drawing thread is joined before the answer is returned, so the whole ShowJobs call
        // falls inside the question. A ShowJobs that waited for the question to end would
        // therefore hang here.
        std::thread mainThread([this] { view_.ShowJobs({{"COM2", "Writing", "", 40}}); });
        mainThread.join();
        return true;
    }
    std::string askChoice(const std::string&, const std::string&, const std::vector<std::string>&) override {
        return "";
    }

private:
    ConsoleView& view_;
};

TEST(ConsoleView, BarsStayAwayWhileAJobAsksAQuestion) {
    std::ostringstream out;
    std::istringstream in;
    ConsoleView view(out, in, true, true);
    view.ShowJobs({{"COM1", "Booting", "", 0}});
    DrawingWhileAsked inner(view);
    const auto prompts = view.Serialised(inner);
    // Forgets the text of the first bar, so the comparison below sees only what the question
    // itself causes.
    out.str("");
    EXPECT_TRUE(prompts->askYesNo("Title", "Go on?"));
    EXPECT_EQ(out.str(), "\x1b[1F\x1b[J");  // the bar was taken away, none was drawn
    view.ShowJobs({{"COM2", "Writing", "", 40}});
    EXPECT_NE(out.str().find("COM2 ["), std::string::npos);
}

}  // namespace
}  // namespace ostrel
