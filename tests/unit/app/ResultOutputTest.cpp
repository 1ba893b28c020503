#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "app/JobLines.h"
#include "app/ResultFiles.h"
#include "app/RunSummary.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

TEST(ResultFiles, MaskIsLowerCaseHexWithoutLeadingZeros) {
    struct Case {
        std::vector<int> succeeded;
        const char* hex;
    };
    for (const Case& c :
         std::vector<Case>{{{}, "0"},
                           {{2}, "2"},
                           {{1, 2, 3, 4}, "f"},
                           {{1, 2, 4}, "b"},
                           {{32}, "80000000"},
                           {{33}, "100000000"},  // past 32 ports the number grows
                           {{254, 0, 255}, "2000000000000000000000000000000000000000000000000000000000000000"}}) {
        SuccessMask mask;
        for (int port : c.succeeded) mask.Set(port);
        EXPECT_EQ(mask.Hex(), c.hex);
    }
}

TEST(RunSummary, CountsTheSuccessesAndNamesEachFailureWithItsCode) {
    std::vector<PortOutcome> outcomes;
    for (int port = 1; port <= 8; ++port)
        outcomes.push_back({"COM" + std::to_string(port), port == 3 || port == 6 ? 140 : 0});
    EXPECT_EQ(RunSummaryLine(outcomes),
              "6 of 8 succeeded; failed: COM3 (140 Fatal timeout error), COM6 (140 Fatal timeout error)");
    EXPECT_EQ(RunSummaryLine({{"COM1", 0}, {"COM2", 0}}), "2 of 2 succeeded");
    EXPECT_EQ(RunSummaryLine({{"COM1", 161}}),
              "0 of 1 succeeded; failed: COM1 (161 Failed to execute a remote command)");
}

TEST(ResultFiles, BothFilesHoldTheMaskWithoutLineEnd) {
    test::TempDir dir("results");
    SuccessMask mask;
    mask.Set(1);
    mask.Set(2);
    mask.Set(4);
    WriteResultFiles(dir.path().string(), mask);
    EXPECT_EQ(test::TempDir::read(dir.file("Dwl.trc")), "Exit Code: b");
    EXPECT_EQ(test::TempDir::read(dir.file("Exit.trc")), "b");
    // A directory that cannot be written leaves nothing and raises nothing.
    WriteResultFiles(dir.file("missing"), mask);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

// The files are replaced, not rewritten in place: whoever opened the old
// ones still reads them whole while the new ones are written.
TEST(ResultFiles, AReaderOfTheOldFilesKeepsThemWhole) {
    test::TempDir dir("results");
    SuccessMask all;
    for (int port = 1; port <= 8; ++port) all.Set(port);
    WriteResultFiles(dir.path().string(), all);
    // Both streams are opened before the second write, so they stay tied to the old files even
    // after the names lead to new ones.
    std::ifstream oldDwl(dir.file("Dwl.trc")), oldExit(dir.file("Exit.trc"));
    WriteResultFiles(dir.path().string(), SuccessMask());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oldDwl), {}), "Exit Code: ff");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oldExit), {}), "ff");
    EXPECT_EQ(test::TempDir::read(dir.file("Exit.trc")), "0");
}

TEST(JobLines, PlainOutputLogsOnlyChangesAndTenths) {
    std::ostringstream out;
    JobLinesDisplay display(out, false);
    display.Show({{"COM1", "Booting", "", 0}, {"COM2", "Booting", "", 0}});
    display.Show({{"COM1", "Booting", "", 5}, {"COM2", "Booting", "", 0}});   // same tenth
    display.Show({{"COM1", "Writing", "", 12}, {"COM2", "Booting", "", 0}});  // new status
    display.Show({{"COM1", "Writing", "", 20}, {"COM2", "Booting", "", 0}});  // next tenth
    const std::regex line(R"(\d\d:\d\d:\d\d (COM\d) (\d+)% (.*))");
    std::vector<std::string> seen;
    std::istringstream lines(out.str());
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        seen.push_back(match[1].str() + " " + match[2].str() + " " + match[3].str());
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"COM1 0 Booting", "COM2 0 Booting", "COM1 12 Writing", "COM1 20 Writing"}));
}

TEST(JobLines, TerminalBarsAreRedrawnInPlace) {
    std::ostringstream out;
    JobLinesDisplay display(out, true, 80);
    // The bar has twenty cells of 5% each, so 50% fills ten.
    display.Show({{"COM1", "Writing", "block 3", 50}});
    // Nothing measured yet: no speed, no time left.
    EXPECT_EQ(out.str(), "COM1 [##########..........]  50%     0 B/s 0:00 --:-- left Writing - block 3\x1b[K\n");
    out.str("");
    display.Show({{"COM1", "Writing", "", 100}, {"COM2", "", "", 0}});
    EXPECT_EQ(out.str().rfind("\x1b[1F\x1b[J", 0), 0u);  // back over the one bar drawn
    out.str("");
    display.Clear();
    // Two bars were drawn last, so the cursor goes up two lines before everything below it is
    // erased.
    EXPECT_EQ(out.str(), "\x1b[2F\x1b[J");
    // A status of 100 characters is cut so that the line fits the width exactly; a longer one
    // would wrap and upset the count of lines to move back.
    EXPECT_EQ(BarLine({"COM1", std::string(100, 'x'), "", 7}, 40).size(), 40u);
}

TEST(JobLines, BarFiguresShowSpeedElapsedAndTimeLeftWithinTheWidth) {
    struct Case {
        BarFigures figures;
        const char* shown;
    };
    for (const Case& c :
         {Case{{512, 5, 15}, "  512 B/s 0:05 0:15 left "}, Case{{115200, 65, 3}, "115.2 kB/s 1:05 0:03 left "},
          Case{{2500000, 600, -1}, "  2.5 MB/s 10:00 --:-- left "}}) {
        const std::string bar = BarLine({"COM1", "Writing", "", 25}, 200, c.figures);
        EXPECT_EQ(bar, std::string("COM1 [#####...............]  25% ") + c.shown + "Writing");
        for (int width : {20, 45, 60}) EXPECT_EQ(BarLine({"COM1", "Writing", "", 25}, width, c.figures).size(), width);
    }
}

}  // namespace
}  // namespace ostrel
