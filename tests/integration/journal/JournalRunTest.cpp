// Every job of a run leaves its row, as the module reported itself, with the
// digest of what was sent; the journal never changes a job's result.
#include <gtest/gtest.h>

#include <filesystem>

#include "journal/Journal.h"
#include "journal/Sha256.h"
#include "tests/support/OstrelProcess.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

class JournalRunTest : public ::testing::Test {
protected:
    JournalRunTest() {
        std::filesystem::create_symlink(OSTREL_BUILTINS, home_.file("builtins.qpf"));
        std::string image;
        for (int i = 0; i < 6000; ++i) image += static_cast<char>(i * 13 + 1);
        firmware_ = home_.write("fw.bin", image);
    }

    // COM1 and COM2 lead to modules; COM3 to an address where nothing listens.
    void MapPorts(const test::SimProcess& sim) {
        home_.write("Ports.ini",
                    "[Ports]\nCOM1=" + sim.url(0) + "\nCOM2=" + sim.url(1) + "\nCOM3=rfc2217://127.0.0.1:1\n");
    }
    test::SimProcess Modules() {
        return test::SimProcess({"--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8",
                                 "--builtins", OSTREL_BUILTINS, "--flash-size", "256K", "--count", "2", "--output-dir",
                                 out_.path().string()});
    }
    test::OstrelProcess Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"-Console", "-NoBanner", "-NoWarnings"});
        return test::OstrelProcess(home_.path().string(), args);
    }
    // The listing, as a script asks for it.
    test::OstrelProcess List(std::vector<std::string> args) {
        args.insert(args.begin(), {"-Console", "--journal"});
        return test::OstrelProcess(home_.path().string(), args);
    }
    std::string JournalFile() const { return home_.file("journal.sqlite"); }

    test::TempDir home_{"journal-home"};
    test::TempDir out_{"journal-out"};
    std::string firmware_;
};

TEST_F(JournalRunTest, ThreeJobsGiveThreeRowsWithTheModulesAndTheFilesDigest) {
    auto sim = Modules();
    MapPorts(sim);
    auto run = Run({"-C", "3", "-PATH", home_.path().string(), "-BIN", "fw.bin"});
    EXPECT_EQ(run.finish(), 1) << run.errors();

    const auto rows = Journal::OpenForReading(JournalFile())->Read();
    ASSERT_EQ(rows.size(), 3u) << run.errors();
    const std::string digest = Sha256Hex(test::TempDir::read(firmware_));
    std::map<std::string, JournalRow> byPort;
    for (const auto& row : rows) byPort[row.port] = row;
    for (const char* port : {"COM1", "COM2"}) {
        const JournalRow& row = byPort[port];
        EXPECT_EQ(row.code, 0) << port << " " << row.resultLine;
        EXPECT_EQ(row.flashId, 0x00890018) << port;
        EXPECT_EQ(row.ramSize, 1 << 20) << port;
        EXPECT_GT(row.bytesSent, 6000) << port;
        EXPECT_EQ(row.origin, "console");
        EXPECT_EQ(row.program, "ostrel");
        ASSERT_EQ(row.files.size(), 1u);
        EXPECT_EQ(row.files[0].path, firmware_);
        EXPECT_EQ(row.files[0].size, 6000);
        EXPECT_EQ(row.files[0].sha256, digest);
        EXPECT_LT(row.startedAt, row.endedAt);
        EXPECT_FALSE(row.verified.has_value());
    }
    const JournalRow& failed = byPort["COM3"];
    EXPECT_EQ(failed.code, 20) << failed.resultLine;
    EXPECT_EQ(failed.device, "rfc2217://127.0.0.1:1");
    EXPECT_FALSE(failed.flashId.has_value());
    EXPECT_NE(failed.resultLine.find("[ERR 000014@03]"), std::string::npos) << failed.resultLine;
}

TEST_F(JournalRunTest, TheListingFiltersAndFormatsWhatTheRunsWrote) {
    auto sim = Modules();
    MapPorts(sim);
    Run({"-C", "3", "-PATH", home_.path().string(), "-BIN", "fw.bin"}).finish();

    auto failed = List({"--failed", "-Json"});
    EXPECT_EQ(failed.finish(), 0) << failed.errors();
    EXPECT_EQ(std::count(failed.output().begin(), failed.output().end(), '\n'), 1) << failed.output();
    EXPECT_NE(failed.output().find(R"("port":"COM3")"), std::string::npos) << failed.output();

    auto csv = List({"--csv", "--port", "COM2"});
    EXPECT_EQ(csv.finish(), 0) << csv.errors();
    EXPECT_EQ(csv.output().rfind("id,started_at,", 0), 0u) << csv.output();
    EXPECT_EQ(std::count(csv.output().begin(), csv.output().end(), '\n'), 2) << csv.output();

    auto table = List({"--last", "2"});
    EXPECT_EQ(table.finish(), 0) << table.errors();
    EXPECT_EQ(std::count(table.output().begin(), table.output().end(), '\n'), 3) << table.output();

    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--last", "0"}, {"--since", "last week"}, {"--port"}, {"-COM", "COM1"}}) {
        auto refused = List(bad);
        EXPECT_EQ(refused.finish(), 2) << bad.back();
        EXPECT_NE(refused.errors().find("Usage: ostrel --journal"), std::string::npos) << refused.errors();
    }
    // Before the first job ends there is no journal: no rows, and no file made.
    auto missing = List({"-Journal", home_.file("absent.sqlite"), "-Json"});
    EXPECT_EQ(missing.finish(), 0);
    EXPECT_EQ(missing.output(), "");
    EXPECT_NE(missing.errors().find("No journal yet at " + home_.file("absent.sqlite")), std::string::npos)
        << missing.errors();
    EXPECT_FALSE(std::filesystem::exists(home_.file("absent.sqlite")));
    home_.write("notes.sqlite", "not a journal\n");
    auto unreadable = List({"-Journal", home_.file("notes.sqlite")});
    EXPECT_EQ(unreadable.finish(), 1);
    EXPECT_NE(unreadable.errors().find(home_.file("notes.sqlite")), std::string::npos) << unreadable.errors();
}

TEST_F(JournalRunTest, AJournalThatCannotBeWrittenIsReportedOnceAndChangesNoResult) {
    auto sim = Modules();
    MapPorts(sim);
    const std::string nowhere = home_.file("no/such/folder/journal.sqlite");
    auto run = Run({"-C", "2", "-PATH", home_.path().string(), "-BIN", "fw.bin", "-Journal", nowhere});
    EXPECT_EQ(run.finish(), 0) << run.errors();
    const std::string warning = "Warning: no journal is kept: " + nowhere;
    const auto first = run.errors().find(warning);
    EXPECT_NE(first, std::string::npos) << run.errors();
    EXPECT_EQ(run.errors().find(warning, first + 1), std::string::npos) << run.errors();

    auto none = Run({"-COM", "COM1", "-PATH", home_.path().string(), "-BIN", "fw.bin", "-AutoStart", "-NoJournal"});
    EXPECT_EQ(none.finish(), 0) << none.errors();
    EXPECT_FALSE(std::filesystem::exists(JournalFile()));
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

}  // namespace
}  // namespace ostrel
