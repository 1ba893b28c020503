// ostrel-classic -Console as a production script runs it: the job from
// Ostrel.ini and the command line in a module directory (OSTREL_HOME), a
// simulated module reached through Ports.ini, result lines and messages on
// stderr, JSON events on stdout, and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "journal/Journal.h"
#include "journal/Sha256.h"
#include "tests/integration/classic/ClassicJobFixture.h"
#include "tests/support/OstrelProcess.h"

namespace ostrel::test {
namespace {

// What one run of the program leaves behind. The status stays -1 when no normal exit was seen,
// which no expected status can match.
struct ProgramRun {
    int status = -1;
    std::string stdoutText;
    std::string stderrText;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A line break at the end of the text does not add an empty last line, so back() is the last line
// really written. Empty lines in the middle are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ClassicConsole : public ClassicJobFixture {
protected:
    ClassicConsole() {
        writeSettings("");
        dir.write("Ports.ini", "[Ports]\nCOM9=" + dir.file("no-such-device") + "\n");
    }
    // Ostrel.ini with the working directory, AutoStart and more lines.
    void writeSettings(const std::string& more) {
        dir.write("Ostrel.ini", "[Download]\nWorking Dir=" + dir.path().string() + "\nRate=115200\n" + more +
                                    "[General]\nAutoStart=1\n[Advanced]\nCPU Type=1\n");
    }
    // Nobody answers on stdin: every warning counts as "No".
    ProgramRun run(const std::string& arguments) {
        // The module's answers may come late on a loaded machine.
        const std::string command = "OSTREL_TIMEOUT_SCALE=5 OSTREL_HOME=" + dir.path().string() + " " +
                                    OSTREL_CLASSIC_PATH + " -Console " + arguments + " </dev/null >" +
                                    dir.file("stdout.txt") + " 2>" + dir.file("stderr.txt");
        ProgramRun result;
        const int raw = std::system(command.c_str());
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.stdoutText = TempDir::read(dir.file("stdout.txt"));
        result.stderrText = TempDir::read(dir.file("stderr.txt"));
        return result;
    }
    void simOnCom4() {
        startSim({"--personality", "classic-rom"});
        dir.write("Ports.ini", "[Ports]\nCOM4=" + sim->url() + "\n");
    }
};

TEST_F(ClassicConsole, ABinaryGoesThroughThePortMapAndTheRunSucceeds) {
    file("fw.bin", Pattern(3000));
    simOnCom4();
    const ProgramRun result = run("-COM COM4 -BIN fw.bin");
    EXPECT_EQ(result.status, 0) << result.stderrText;
    EXPECT_TRUE(Has(result.stderrText, "ostrel-classic: COM4: [0] Process successful")) << result.stderrText;
    // flash() stops the simulator to get at its output, so this check has to come after the run.
    EXPECT_EQ(Slice(flash(), 0, 3000), Pattern(3000));
}

// Each run is a new connection, so a power-on of the module: the second and
// third runs find the boot ROM again, not the downloader the first one left.
TEST_F(ClassicConsole, RunsInARowIntoOneModuleEachBootItAfresh) {
    simOnCom4();
    for (std::uint8_t seed : {1, 2, 3}) {
        SCOPED_TRACE(int(seed));
        file("fw.bin", Pattern(3000, seed));
        const ProgramRun result = run("-COM COM4 -BIN fw.bin");
        EXPECT_EQ(result.status, 0) << result.stderrText;
        EXPECT_TRUE(Has(result.stderrText, "ostrel-classic: COM4: [0] Process successful")) << result.stderrText;
    }
    EXPECT_EQ(Slice(flash(), 0, 3000), Pattern(3000, 3));
}

// A stop signal ends the job, which still reports; the status is the
// shell's for the signal, not the 1 of a failed download.
TEST_F(ClassicConsole, AStopSignalEndsTheRunWithTheSignalsStatus) {
    file("fw.bin", Pattern(200000));
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        startSim({"--personality", "classic-rom", "--line-rate"});
        dir.write("Ports.ini", "[Ports]\nCOM4=" + sim->url() + "\n");
        OstrelProcess run(dir.path().string(), {"-Console", "-COM", "COM4", "-BIN", "fw.bin"});
        ASSERT_TRUE(run.waitFor("Downloading fw.bin")) << run.errors();
        run.signal(signal);
        EXPECT_EQ(run.finish(), status) << run.errors();
        EXPECT_TRUE(Has(run.errors(), "ostrel-classic: COM4: [1] ")) << run.errors();
    }
}

// Without AutoStart nothing starts: one line says so and the status is 2;
// the port (a missing device) is never opened.
TEST_F(ClassicConsole, ARunThatStartsNoDownloadEndsWithTwo) {
    file("fw.bin", Pattern(3000));
    dir.write("Ostrel.ini", "[Download]\nWorking Dir=" + dir.path().string() + "\nRate=115200\n");
    const ProgramRun result = run("-NoBanner -COM COM9 -BIN fw.bin");
    EXPECT_EQ(result.status, 2) << result.stderrText;
    EXPECT_EQ(result.stderrText,
              "No download was started: -AutoStart (or the AutoStart setting) and -C are not "
              "given; start one with -AutoStart (ostrel-classic -COM COM1 -BIN fw.bin "
              "-AutoStart) or -C N\n");
}

TEST_F(ClassicConsole, JsonLinesFollowTheJobOnStdout) {
    file("fw.bin", Pattern(3000));
    simOnCom4();
    const ProgramRun result = run("-COM COM4 -BIN fw.bin -Json");
    ASSERT_EQ(result.status, 0) << result.stderrText;
    const std::vector<std::string> lines = Lines(result.stdoutText);
    ASSERT_GE(lines.size(), 3u) << result.stdoutText;
    EXPECT_EQ(lines.front().rfind("{\"event\":\"start\",\"port\":\"COM4\",\"device\":\"rfc2217://", 0), 0u)
        << lines.front();
    EXPECT_TRUE(Has(lines.front(), "\"files\":[\"" + dir.file("fw.bin") + "\"],\"rate\":\"115200\",\"total\":3000"));
    EXPECT_TRUE(Has(result.stdoutText, "{\"event\":\"phase\",\"port\":\"COM4\",\"status\":"));
    EXPECT_TRUE(Has(result.stdoutText,
                    "{\"event\":\"result\",\"port\":\"COM4\",\"code\":0,\"message\":\"Process "
                    "successful\",\"line\":\"COM4: [0] Process successful\""));
    EXPECT_EQ(lines.back().rfind("{\"event\":\"summary\",\"ports\":1,\"succeeded\":1,\"failed\":0,", 0), 0u)
        << lines.back();
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("{\"event\":", 0), 0u) << line;
}

TEST_F(ClassicConsole, EachJobLeavesAJournalRowAsTheModuleReportedItself) {
    file("fw.bin", Pattern(3000));
    simOnCom4();
    ASSERT_EQ(run("-COM COM4 -BIN fw.bin").status, 0);
    EXPECT_EQ(run("-COM COM9 -BIN fw.bin").status, 1);
    const auto rows = Journal::OpenForReading(dir.file("journal.sqlite"))->Read();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].program, "ostrel-classic");
    EXPECT_EQ(rows[0].origin, "console");
    EXPECT_EQ(rows[0].port, "COM4");
    EXPECT_EQ(rows[0].code, 0);
    EXPECT_TRUE(rows[0].flashName && !rows[0].flashName->empty());
    EXPECT_FALSE(rows[0].flashId.has_value());  // the older modules report no id
    ASSERT_EQ(rows[0].files.size(), 1u);
    const Bytes image = Pattern(3000);
    EXPECT_EQ(rows[0].files[0].sha256, Sha256Hex({reinterpret_cast<const char*>(image.data()), image.size()}));
    EXPECT_EQ(rows[1].port, "COM9");
    EXPECT_NE(rows[1].code, 0);
    EXPECT_FALSE(rows[1].flashName.has_value());

    const ProgramRun listed = run("--journal -Json --port COM4");
    EXPECT_EQ(listed.status, 0) << listed.stderrText;
    EXPECT_EQ(Lines(listed.stdoutText).size(), 1u) << listed.stdoutText;
}

TEST_F(ClassicConsole, SimultaneousPortsWriteTheirSuccessMask) {
    file("fw.bin", Pattern(500));
    startSim({"--personality", "classic-rom"});
    dir.write("Ports.ini", "[Ports]\nCOM1=" + sim->url() + "\nCOM2=" + dir.file("no-such-device") + "\n");
    // Two ports run together: COM1 leads to the simulator and COM2 to a device that does not
    // exist.
    const ProgramRun result = run("-C 2 -BIN fw.bin");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Has(result.stderrText, "ostrel-classic: COM1: [0] Process successful")) << result.stderrText;
    EXPECT_TRUE(Has(result.stderrText, "ostrel-classic: COM2: [10] ")) << result.stderrText;
    // COM1 is the port that succeeded, so the mask is 1, its bit alone. Both files are compared
    // whole: they hold no line break at the end.
    EXPECT_EQ(TempDir::read(dir.file("Dwl.trc")), "Exit Code: 1");
    EXPECT_EQ(TempDir::read(dir.file("Exit.trc")), "1");
}

// Exactly the listed ports run: COM1 by name and the third module by URL;
// COM2 is mapped, not listed, and its module never sees a command.
TEST_F(ClassicConsole, ListedPortsRunAndNoOther) {
    file("fw.bin", Pattern(500));
    startSim({"--personality", "classic-rom", "--count", "3"});
    dir.write("Ports.ini", "[Ports]\nCOM1=" + sim->url(0) + "\nCOM2=" + sim->url(1) + "\n");
    const ProgramRun result = run("-Ports COM1," + sim->url(2) + " -BIN fw.bin");
    EXPECT_EQ(result.status, 0) << result.stderrText;
    EXPECT_TRUE(Has(result.stderrText, "Ports of this run: COM1, " + sim->url(2))) << result.stderrText;
    EXPECT_TRUE(Has(result.stderrText, "ostrel-classic: COM1: [0] Process successful")) << result.stderrText;
    EXPECT_TRUE(Has(result.stderrText, "ostrel-classic: " + sim->url(2) + ": [0] Process successful"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Dwl.trc")));
    sim->stop();
    EXPECT_EQ(TempDir::read(outputs.file("module1.commands.txt")), "");
    const Bytes image = Pattern(500);
    for (const char* flash : {"module0.flash.bin", "module2.flash.bin"})
        EXPECT_EQ(TempDir::read(outputs.file(flash)).substr(0, 500), std::string(image.begin(), image.end())) << flash;
}

TEST_F(ClassicConsole, ADoubtfulPortListEndsWithTwo) {
    for (const auto& [arguments, message] : std::vector<std::pair<std::string, std::string>>{
             {"-Ports COM1 -C 2", "-Ports and -C cannot be given together"},
             {"-Ports COM1,COM1", "-Ports names COM1 twice"},
             {"-Ports " + dir.file("usb-None_*"),
              "-Ports: the pattern " + dir.file("usb-None_*") + " matches no device"},
         }) {
        const ProgramRun result = run(arguments + " -BIN fw.bin");
        EXPECT_EQ(result.status, 2) << arguments;
        EXPECT_TRUE(Has(result.stderrText, message)) << result.stderrText;
    }
}

// One refused start: the files to write first, the arguments that follow "-COM COM9", the exit
// status, and a text that must appear somewhere on stderr.
struct RefusalCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    std::string arguments;
    int status;
    std::string text;
};

class ClassicConsoleRefusal : public ClassicConsole, public ::testing::WithParamInterface<RefusalCase> {};

// COM9 leads to a device that does not exist: the checks refuse the start
// before the port is opened (status 2), or the port cannot be opened (1).
TEST_P(ClassicConsoleRefusal, EndsWithItsStatusAndTheReason) {
    for (const auto& [name, bytes] : GetParam().files) file(name, bytes);
    const ProgramRun result = run("-COM COM9 " + GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status) << result.stderrText;
    EXPECT_TRUE(Has(result.stderrText, GetParam().text)) << result.stderrText;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ClassicConsoleRefusal,
    ::testing::Values(
        RefusalCase{"headerVersion0x103",
                    {{"new.qpb", Compressed(Pattern(100), 0, 0x103)}},
                    "-BIN new.qpb",
                    2,
                    "Fatal error : Ostrel version too old to handle new.qpb"},
        RefusalCase{"noRate",
                    {{"fw.bin", Pattern(10)}},
                    "-BIN fw.bin -r fast",
                    2,
                    "Fatal error : the rate \"fast\" is not a number of bits per second"},
        RefusalCase{"noPort",
                    {{"fw.bin", Pattern(10)}},
                    "-BIN fw.bin",
                    1,
                    "ostrel-classic: COM9: [10] The serial port is already in use or is not available"},
        RefusalCase{"warningAnsweredNo",
                    {{"fw.bin", Pattern(10)}},
                    "-BIN fw.bin -L 100",
                    1,
                    "WARNING !!!\nThe download address is not equal to 0\nThe target could not start anymore\nAre "
                    "you sure ?\nNo (nobody can answer on this terminal)"},
        RefusalCase{"strictUnknownOption",
                    {{"fw.bin", Pattern(10)}},
                    "-BIN fw.bin -bin x -Strict",
                    2,
                    "Warning: unknown option -bin (did you mean -BIN?)"},
        RefusalCase{"strictBadValue",
                    {{"fw.bin", Pattern(10)}},
                    "-BIN fw.bin -L nothex -Strict",
                    2,
                    "Warning: -L nothex is not a hexadecimal number: the start address is 0"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ClassicConsole, StrictEndsBeforeAnyPortOpensAndWithoutItTheRunGoesOn) {
    file("fw.bin", Pattern(10));
    // -NoWarnings is the unknown option here. With -Strict it must end the run before COM9 gets a
    // result line.
    ProgramRun result = run("-COM COM9 -BIN fw.bin -NoWarnings -Strict");
    EXPECT_EQ(result.status, 2);
    EXPECT_FALSE(Has(result.stderrText, "COM9: [")) << result.stderrText;
    // Without -Strict the same option is only warned about, and the run gets as far as COM9, whose
    // missing device gives code 10.
    result = run("-COM COM9 -BIN fw.bin -NoWarnings");
    EXPECT_TRUE(Has(result.stderrText, "Warning: unknown option -NoWarnings")) << result.stderrText;
    EXPECT_TRUE(Has(result.stderrText, "ostrel-classic: COM9: [10]")) << result.stderrText;
}

TEST_F(ClassicConsole, TwoBinariesAtTheSameAddressOrOverlappingAreRefused) {
    file("a.qpb", Compressed(Pattern(1000), 0x1000));
    file("b.qpb", Compressed(Pattern(1000), 0x1000 + 1099));
    file("c.qpb", Compressed(Pattern(1000), 0x1000));
    writeSettings("Bin Files Number=2\nBin File #0=a.qpb\nBin File #1=b.qpb\n");
    ProgramRun result = run("-COM COM9");
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(Has(result.stderrText, "Fatal error : binary download overlapping\nb.qpb overlaps a.qpb"))
        << result.stderrText;
    writeSettings("Bin Files Number=2\nBin File #0=a.qpb\nBin File #1=c.qpb\n");
    result = run("-COM COM9");
    EXPECT_TRUE(Has(result.stderrText,
                    "Fatal error : same binary download start address (0x00001000)\na.qpb has "
                    "the same start address as c.qpb"))
        << result.stderrText;
}

TEST_F(ClassicConsole, OnlySaveSettingsWritesTheOptionsIntoOstrelIni) {
    file("fw.bin", Pattern(10));
    // The whole text is kept, so that a run without -SaveSettings can be shown to leave every byte
    // of the file alone.
    const std::string before = TempDir::read(dir.file("Ostrel.ini"));
    run("-COM COM9 -BIN fw.bin -Reset");
    EXPECT_EQ(TempDir::read(dir.file("Ostrel.ini")), before);
    // The same arguments with -SaveSettings added. The options are expected in the file even
    // though COM9 has no device behind it.
    run("-COM COM9 -BIN fw.bin -Reset -SaveSettings");
    const std::string after = TempDir::read(dir.file("Ostrel.ini"));
    EXPECT_TRUE(Has(after, "Port Number=COM9\n")) << after;
    EXPECT_TRUE(Has(after, "Bin Files Number=1\nBin File #0=fw.bin\n")) << after;
    EXPECT_TRUE(Has(after, "Reset=1\n")) << after;
    EXPECT_TRUE(Has(after, "[Advanced]\nDownload Place=0\n")) << after;
}

TEST_F(ClassicConsole, HelpAndVersionAnswerOnStdout) {
    // Neither call names a port or a job, and both must still end with status 0.
    ProgramRun result = run("--help");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.stdoutText.rfind("Usage: ostrel-classic", 0), 0u);
    result = run("--version");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(Has(result.stdoutText, " Classic ")) << result.stdoutText;
    EXPECT_EQ(result.stderrText, "");
}

}  // namespace
}  // namespace ostrel::test
