// Boots against the simulated boot ROM of each CPU family over RFC 2217:
// wake-up, speed, the program that goes to RAM (checked byte for byte by
// the simulated module) and the session with the downloader it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/JobContext.h"
#include "link/boot/BootSequence.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/cvTargetLink.h"
#include "link/install/Installation.h"
#include "package/archive/Sources.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WideTimeouts.h"

namespace ostrel {
namespace {

using test::SimProcess;
using test::TempDir;

// Lies in the same directory that SetUp names as the module directory, and is handed to the
// simulator as its reference for the builtin programs.
const std::string kBuiltins = std::string(OSTREL_MODULE_DIR) + "/builtins.qpf";

// An empty answer means the family has no first stage here; RomArguments then leaves out
// --expect-first-stage.
std::string FirstStageFile(CpuFamily family) {
    const std::string dir = std::string(OSTREL_SOURCE_DIR) + "/link/firstStage/";
    switch (family) {
        case 2: return dir + "xmodem_stage.bin";
        case 10: return dir + "sum_stage.bin";
        case 11: return dir + "uart_loader_0.bin";
        case 12: return dir + "uart_loader_1.bin";
        default: return {};
    }
}

// ostrel-sim playing one family's boot ROM that expects the builtin
// programs (and our first stage, where the family has one).
std::vector<std::string> RomArguments(CpuFamily family, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"--personality",        "boot-rom",   "--family",
                                          std::to_string(family), "--builtins", kBuiltins};
    if (const std::string stage = FirstStageFile(family); !stage.empty()) {
        arguments.push_back("--expect-first-stage");
        arguments.push_back(stage);
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

// Runs a step; a job failure fails the test with its code and text.
template <typename Step>
bool Succeeds(Step&& step) {
    // The handler with a message stands first, as the second can report a code alone. An exception
    // of another type is not caught here and fails the test through GoogleTest, ending a loop over
    // cases early.
    try {
        step();
        return true;
    } catch (const cvVerboseRuntimeException& failure) {
        ADD_FAILURE() << "code " << failure.code() << ": " << failure.message();
    } catch (const cvBaseException& failure) {
        ADD_FAILURE() << "code " << failure.code();
    }
    return false;
}

// Long pauses are not slept: the simulated ROM answers at once. The short
// ones stay, as they give the ROM time to follow a modem line. The answer
// windows are widened for a loaded machine.
struct QuickEnvironment : BootEnvironment {
    QuickEnvironment() : BootEnvironment(test::WideTimeouts()) {}
    std::vector<std::string> statuses;
    void sleep(int ms) override {
        // A pause of 50 ms is really slept, one of 51 ms is skipped.
        if (ms <= 50) BootEnvironment::sleep(ms);
    }
    void setStatus(const std::string& text) override { statuses.push_back(text); }
};

// The smallest set of options that describes a boot. The rate is kept as text in the options, and
// the number of attempts is 1 unless a test wants to see the boot start over.
struct Job {
    DownloadOptions options;
    Job(CpuFamily family, int rate, int tryNumber = 1) {
        options.cpuFamily = family;
        options.rate = std::to_string(rate);
        options.tryNumber = tryNumber;
        options.workingDir = ".";
    }
};

class BootAgainstSim : public ::testing::Test {
protected:
    void SetUp() override { SetModuleDirectory(OSTREL_MODULE_DIR); }

    void start(std::vector<std::string> arguments) {
        // On a repeated start the old link must be gone before its simulator is replaced. The new
        // link can be made only after the new simulator, whose address it needs.
        link_.reset();
        arguments.insert(arguments.end(), {"--output-dir", outputs_.path().string()});
        sim_ = std::make_unique<SimProcess>(std::move(arguments));
        link_ = std::make_unique<cvTargetLink>(sim_->url(), 115200, sent_);
        link_->setDefaultTimeout(5000);
    }
    cvTargetLink& link() { return *link_; }
    // The lines of the module's command log, written when the simulator ends.
    std::vector<std::string> stopAndReadLog() {
        // The link closes first and the simulator is stopped before the file is read, because the
        // log is not there until then. After this call link() has nothing to return until the next
        // start.
        link_.reset();
        sim_->stop();
        std::istringstream text(TempDir::read(outputs_.file("module0.commands.txt")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    int speed() { return link_->port().baudRate(); }

    // The downloader that started answers our version and takes the speed;
    // a command then runs at that speed.
    void expectSession(int rate) {
        ASSERT_NO_THROW(DownloaderHandshake(link(), rate, 1, environment_));
        EXPECT_EQ(speed(), rate);
        cvCommandChannel channel(link(), nullptr, environment_.timeouts().command);
        EXPECT_NO_THROW(channel.execute(cvCodeCommand(NamedCommand("HWDETECT"))));
    }

    QuickEnvironment environment_;

private:
    TempDir outputs_;
    std::atomic<std::int32_t> sent_{0};
    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<cvTargetLink> link_;
};

TEST_F(BootAgainstSim, EveryFamilyReachesItsDownloader) {
    // Family 7 is reached through the family-1 probe, which clips the
    // older ROM's speed; the downloader then runs at the job's speed.
    struct Case {
        CpuFamily family;
        CpuFamily romFamily;
        CpuFamily finalFamily;
    } cases[] = {{1, 1, 8}, {1, 7, 7}, {2, 2, 2},    {3, 3, 3},    {4, 4, 4},
                 {5, 5, 5}, {8, 8, 8}, {10, 10, 10}, {11, 11, 11}, {12, 12, 12}};
    for (const auto& c : cases) {
        for (const int rate : {115200, 460800}) {
            SCOPED_TRACE("family " + std::to_string(c.romFamily) + " at " + std::to_string(rate));
            start(RomArguments(c.romFamily));
            Succeeds([&] {
                EXPECT_EQ(bootAndInstall(link(), JobContext(Job(c.family, rate).options), false, environment_),
                          c.finalFamily);
                expectSession(rate);
            });
        }
    }
}

// A new family is one more row: here a thirteenth whose ROM speaks as
// family 8's does, with family 8's programs, reached through a table of the
// test's own.
TEST_F(BootAgainstSim, ANewFamilyIsOneRowOfTheTable) {
    std::vector<CpuFamilyDescriptor> families(std::begin(kCpuFamilyTable), std::end(kCpuFamilyTable));
    const CpuFamilyDescriptor& eight = *FindFamily(8);
    families.push_back({13, "Ash", false, true, eight.boot, eight.programs});
    for (const int rate : {115200, 460800}) {
        SCOPED_TRACE(rate);
        start(RomArguments(8));
        Succeeds([&] {
            EXPECT_EQ(bootAndInstall(link(), JobContext(Job(13, rate).options), false, environment_, families), 13);
            expectSession(rate);
        });
    }
    EXPECT_EQ(FindFamily(13), nullptr);  // the program's own table is untouched
}

TEST_F(BootAgainstSim, UploadJobsInstallTheUploader) {
    start(RomArguments(4));
    // The true asks for the uploader; the session after it is checked in the same way as for a
    // downloader.
    EXPECT_EQ(bootAndInstall(link(), JobContext(Job(4, 115200).options), true, environment_), 4);
    expectSession(115200);
}

TEST_F(BootAgainstSim, SpeedsAreClippedToWhatTheRomRuns) {
    struct Case {
        CpuFamily family;
        CpuFamily romFamily;
        int rate;
        CpuFamily finalFamily;
        int romSpeed;
    } cases[] = {
        {1, 7, 460800, 7, 115200}, {1, 8, 230400, 8, 230400}, {4, 4, 921600, 4, 460800}, {4, 4, 4800, 4, 115200}};
    for (const auto& c : cases) {
        SCOPED_TRACE("family " + std::to_string(c.romFamily) + " at " + std::to_string(c.rate));
        start(RomArguments(c.romFamily));
        Succeeds([&] {
            const BootResult boot =
                Boot(link().port(), BootRequest::of(JobContext(Job(c.family, c.rate).options)), environment_);
            EXPECT_EQ(boot.family, c.finalFamily);
            EXPECT_EQ(speed(), c.romSpeed);
        });
    }
}

TEST_F(BootAgainstSim, AutodetectionFindsEachProbedFamily) {
    for (const CpuFamily family : {1, 2, 3, 4, 11}) {
        SCOPED_TRACE("family " + std::to_string(family));
        start(RomArguments(family));
        // The UART download mode is probed when five detections in a row failed.
        AutodetectFailures() = family == 11 ? 5 : 0;
        const CpuFamily found = bootAndInstall(link(), JobContext(Job(0, 115200).options), false, environment_);
        EXPECT_EQ(found, family == 1 ? 8 : family);
        expectSession(115200);
    }
}

TEST_F(BootAgainstSim, RamApplicationsGoWhereTheJobAsks) {
    TempDir dir;
    struct Case {
        const char* name;
        CpuFamily family;
        int place;  // 1 external, 2 internal
        std::size_t size;
    } cases[] = {
        {"70 bytes in 32-byte blocks", 8, 1, 70}, {"300 bytes by XMODEM", 2, 2, 300},
        {"first stage, then blocks", 2, 1, 300},  {"baseband internal", 4, 2, 1000},
        {"baseband external", 4, 1, 1000},        {"second baseband internal", 5, 2, 1000},
        {"second baseband external", 5, 1, 1000}, {"UART mode", 11, 2, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string application(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i) application[i] = static_cast<char>(i * 7 + 1);
        const std::string path = dir.write("app.bin", application);
        start(RomArguments(c.family, {"--expect-ram-app", path}));
        Job job(c.family, 115200);
        job.options.workingDir = dir.path().string();
        job.options.binFiles = {"app.bin"};
        job.options.downloadPlace = c.place;
        Succeeds([&] {
            EXPECT_EQ(bootAndInstall(link(), JobContext(job.options), false, environment_), c.family);
            EXPECT_EQ(environment_.statuses.back(), "Installing the application in RAM...");
        });
    }
}

// The placement alone must cause the refusal: app.bin is named in the job but this test does not
// write it.
TEST_F(BootAgainstSim, RefusedPlacementsNameTheRam) {
    struct Case {
        CpuFamily family;
        int place;
        std::string text;
    } cases[] = {
        {11, 1, "Cannot download the software in the external RAM"},
        {1, 2, "Cannot download the software in the internal RAM"},
        {10, 2, "Cannot download the software in the internal RAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("family " + std::to_string(c.family));
        start(RomArguments(c.family));
        Job job(c.family, 115200);
        job.options.binFiles = {"app.bin"};
        job.options.downloadPlace = c.place;
        try {
            bootAndInstall(link(), JobContext(job.options), false, environment_);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "no refusal";
        } catch (const cvBootFatalFailureException& failure) {
            EXPECT_EQ(failure.code(), 181);
            EXPECT_EQ(failure.message(), c.text);
        }
    }
}

TEST_F(BootAgainstSim, UartModeServesRequestsOfTwentyWords) {
    // The simulator is told to use a batch of 20 here, where the other family 11 tests leave that
    // setting at its default.
    start(RomArguments(11, {"--udm-batch", "20"}));
    EXPECT_EQ(bootAndInstall(link(), JobContext(Job(11, 230400).options), false, environment_), 11);
    expectSession(230400);
}

TEST_F(BootAgainstSim, ARomThatNeverAnswersIsTriedTriesPerAttemptTimesAttempts) {
    start(RomArguments(1, {"--rom-never-wakes"}));
    try {
        bootAndInstall(link(), JobContext(Job(1, 115200, 2).options), false, environment_);
        ADD_FAILURE() << "the boot did not give up";
    } catch (const cvBootNoConnectException& failure) {
        EXPECT_EQ(failure.code(), 180);
        EXPECT_EQ(failure.message(), "Cannot boot up the remote target: giving up");
    }
    // Two attempts of 5 tries give 10 lines, and the last of them must name the second attempt.
    EXPECT_EQ(environment_.statuses.size(), 10u);  // one line after each failed connect
    EXPECT_EQ(environment_.statuses.back(), "Starting up the target (attempt #2)");
    // The module's own log is counted too, so that the calls are seen to arrive and not just to be
    // announced. This ends the simulator, so it comes after the checks of the exception.
    const auto log = stopAndReadLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("wake-up call") != std::string::npos; }),
              10);  // 5 tries per attempt x 2 attempts
}

}  // namespace
}  // namespace ostrel
