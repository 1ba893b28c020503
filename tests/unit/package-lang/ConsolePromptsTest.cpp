/*
 * Feeds scripted input streams to the console prompts and checks the answers, the printed text and
 * the aborts. In the first test one stream serves a whole sequence of questions, so each call
 * starts at the line where the previous one stopped, and moving a call changes every later answer.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/Exceptions.h"
#include "package/interp/ConsolePrompts.h"

namespace ostrel {
namespace {

TEST(ConsolePrompts, AsksOnTheTerminal) {
    std::istringstream in("\n0x10\nmaybe\ny\nn\nx\n2\nsecond\n");
    std::ostringstream out;
    ConsolePrompts prompts(in, out, true);
    EXPECT_EQ(prompts.askText("String value input", "Name?", "keep"), "keep");  // empty line keeps the default
    EXPECT_EQ(prompts.askNumber("Integer value input", "Count?"), "0x10");
    EXPECT_TRUE(prompts.askYesNo("Boolean value input", "Go?"));  // asks again after "maybe"
    EXPECT_FALSE(prompts.askYesNo("Boolean value input", "Go?"));
    // The "x" is refused and asked again, then "2" picks the second choice by its one-based
    // number.
    EXPECT_EQ(prompts.askChoice("String value selection", "Pick", {"first", "second"}), "second");
    // A choice can also be answered by typing its text.
    EXPECT_EQ(prompts.askChoice("String value selection", "Pick", {"first", "second"}), "second");
    EXPECT_NE(out.str().find("String value input: Name? [keep] "), std::string::npos);
    EXPECT_NE(out.str().find("  2) second\n"), std::string::npos);
    EXPECT_THROW(prompts.askText("t", "p", ""), cvStopException);  // end of input aborts
}

TEST(ConsolePrompts, AbortWithoutATerminalOrOnRequest) {
    std::istringstream in("y\n");
    std::ostringstream out;
    ConsolePrompts noTerminal(in, out, false);
    EXPECT_THROW(noTerminal.askYesNo("t", "p"), cvStopException);
    // Without a terminal nothing is printed, and the waiting "y" does not count as an answer.
    EXPECT_EQ(out.str(), "");

    std::istringstream abort("abort\n");
    ConsolePrompts terminal(abort, out, true);
    EXPECT_THROW(terminal.askYesNo("t", "p"), cvStopException);
}

}  // namespace
}  // namespace ostrel
