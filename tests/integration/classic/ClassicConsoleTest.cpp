// ostrel-classic -Console as a production script runs it: the job from
// Ostrel.ini and the command line in a module directory (OSTREL_HOME), a
// simulated module reached through Ports.ini, the result line on stderr and
// the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/integration/classic/ClassicJobFixture.h"

namespace ostrel::test {
namespace {

struct ProgramRun {
    int status = -1;
    std::string stderrText;
};

class ClassicConsole : public ClassicJobFixture {
protected:
    ClassicConsole() {
        dir.write("Ostrel.ini", "[Download]\nWorking Dir=" + dir.path().string() + "\n[Advanced]\nCPU Type=1\n");
        dir.write("Ports.ini", "[Ports]\nCOM9=" + dir.file("no-such-device") + "\n");
    }
    ProgramRun run(const std::string& arguments) {
        const std::string command = "OSTREL_HOME=" + dir.path().string() + " " + OSTREL_CLASSIC_PATH +
                                    " -Console " + arguments + " >/dev/null 2>" + dir.file("stderr.txt");
        ProgramRun result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.stderrText = TempDir::read(dir.file("stderr.txt"));
        return result;
    }
};

TEST_F(ClassicConsole, ABinaryGoesThroughThePortMapAndTheRunSucceeds) {
    file("fw.bin", Pattern(3000));
    startSim({"--personality", "classic-rom"});
    dir.write("Ports.ini", "[Ports]\nCOM4=" + sim->url() + "\n");
    const ProgramRun result = run("-COM COM4 -BIN fw.bin");
    EXPECT_EQ(result.status, 0) << result.stderrText;
    EXPECT_NE(result.stderrText.find("ostrel-classic: COM4: [0] Process successful"), std::string::npos);
    EXPECT_EQ(Slice(flash(), 0, 3000), Pattern(3000));
}

struct RefusalCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    std::string arguments;
    std::string resultLine;
};

class ClassicConsoleRefusal : public ClassicConsole, public ::testing::WithParamInterface<RefusalCase> {};

// COM9 leads to a device that does not exist: the checks refuse the job
// before the port is opened, or the port cannot be opened.
TEST_P(ClassicConsoleRefusal, EndsWithStatus1AndTheReason) {
    for (const auto& [name, bytes] : GetParam().files) file(name, bytes);
    const ProgramRun result = run("-COM COM9 " + GetParam().arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.stderrText.find(GetParam().resultLine), std::string::npos) << result.stderrText;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ClassicConsoleRefusal,
    ::testing::Values(
        RefusalCase{"headerVersion0x103",
                    {{"new.qpb", Compressed(Pattern(100), 0, 0x103)}},
                    "-BIN new.qpb",
                    "ostrel-classic: COM9: [120] Fatal error : Ostrel version too old to handle new.qpb"},
        RefusalCase{"noPort", {{"fw.bin", Pattern(10)}}, "-BIN fw.bin",
                    "ostrel-classic: COM9: [10] The serial port is already in use or is not available"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ClassicConsole, TwoBinariesAtTheSameAddressOrOverlappingAreRefused) {
    file("a.qpb", Compressed(Pattern(1000), 0x1000));
    file("b.qpb", Compressed(Pattern(1000), 0x1000 + 1099));
    file("c.qpb", Compressed(Pattern(1000), 0x1000));
    dir.write("Ostrel.ini", "[Download]\nWorking Dir=" + dir.path().string() +
                                "\nBin Files Number=2\nBin File #0=a.qpb\nBin File #1=b.qpb\n");
    ProgramRun result = run("-COM COM9");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.stderrText.find("[122] Fatal error : binary download overlapping\nb.qpb overlaps a.qpb"),
              std::string::npos)
        << result.stderrText;
    dir.write("Ostrel.ini", "[Download]\nWorking Dir=" + dir.path().string() +
                                "\nBin Files Number=2\nBin File #0=a.qpb\nBin File #1=c.qpb\n");
    result = run("-COM COM9");
    EXPECT_NE(result.stderrText.find("[121] Fatal error : same binary download start address (0x00001000)"),
              std::string::npos)
        << result.stderrText;
}

TEST_F(ClassicConsole, UsageErrorsEndWithStatus2) {
    EXPECT_EQ(run("-L nothex").status, 2);
    EXPECT_EQ(run("-COM").status, 2);
    EXPECT_EQ(run("--help").status, 0);
}

}  // namespace
}  // namespace ostrel::test
