#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/ConsoleView.h"
#include "app/Environment.h"

namespace ostrel {
namespace {

TEST(ConsoleView, QuestionsNeedSomeoneToSayYes) {
    struct Case { bool interactive; const char* typed; bool answer; };
    for (const Case& c : std::vector<Case>{{true, "y\n", true}, {true, "yes\n", true},
                                           {true, "n\n", false}, {true, "\n", false},
                                           {true, "", false}, {false, "y\n", false}}) {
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
    EXPECT_EQ(ProgramDirectory(), "/");
    ::unsetenv("OSTREL_HOME");
    EXPECT_EQ(ProgramDirectory(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace ostrel
