#include "journal/Journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

JournalRow Row(const std::string& port, int code, const std::string& started = "2027-01-03T10:00:00.000Z") {
    JournalRow row;
    row.startedAt = started;
    row.endedAt = "2027-01-03T10:00:05.250Z";
    row.host = "bench-7";
    row.program = "ostrel";
    row.version = "1.0.0.1";
    row.port = port;
    row.device = "rfc2217://127.0.0.1:4001";
    row.origin = "console";
    row.files = {{"/srv/fw/fw.bin", 65536, std::string(64, 'a')}};
    row.rate = "115200";
    row.code = code;
    row.message = code ? "Fatal timeout error" : "Process successful";
    row.resultLine = code ? "[ERR 00008C@01] Fatal timeout error" : "Process successful";
    row.bytesSent = 65800;
    row.elapsedSeconds = 5.25;
    if (code == 0) {
        row.flashName = "K5 \"64\"";
        row.flashId = 0x00890018;
        row.flashSize = 4 << 20;
        row.ramSize = 1 << 20;
        row.verified = true;
    }
    return row;
}

std::int64_t Scalar(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

TEST(Journal, RowsComeBackAsWrittenWithTheirLayoutAndIndexes) {
    test::TempDir dir("journal");
    const auto path = dir.file("journal.sqlite");
    auto journal = Journal::OpenForWriting(path);
    std::vector<JournalRow> written = {Row("COM1", 0), Row("COM2", 0), Row("COM3", 140)};
    written[1].stationIndex = 2;
    written[1].verified = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        written[i].id = journal->Append(written[i]);
        EXPECT_EQ(written[i].id, static_cast<std::int64_t>(i + 1));
    }
    EXPECT_EQ(Journal::OpenForReading(path)->Read(), written);
    EXPECT_EQ(Scalar(path, "PRAGMA user_version"), Journal::kLayoutVersion);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM sqlite_master WHERE type='index' AND name LIKE 'jobs_%'"), 2);
    EXPECT_EQ(Scalar(path, "SELECT count(*) FROM jobs WHERE flash_id IS NULL AND verified IS NULL"), 1);
}

TEST(Journal, FiltersNarrowTheRowsAndKeepTheirOrder) {
    test::TempDir dir("journal");
    const auto path = dir.file("journal.sqlite");
    auto journal = Journal::OpenForWriting(path);
    journal->Append(Row("COM1", 0, "2027-01-01T09:00:00.000Z"));
    journal->Append(Row("COM2", 140, "2027-01-02T09:00:00.000Z"));
    journal->Append(Row("COM1", 97, "2027-01-03T09:00:00.000Z"));
    journal->Append(Row("COM2", 0, "2027-01-03T18:30:00.000Z"));

    struct Case {
        JournalFilter filter;
        std::vector<std::int64_t> ids;
    };
    const std::vector<Case> cases = {
        {{}, {1, 2, 3, 4}},
        {{.last = 2}, {3, 4}},
        {{.since = "2027-01-03"}, {3, 4}},
        {{.since = "2027-01-03 12:00"}, {4}},
        {{.since = "2027-01-03T09:00:00Z"}, {3, 4}},
        {{.port = "COM1"}, {1, 3}},
        {{.failedOnly = true}, {2, 3}},
        {{.last = 1, .port = "COM2", .failedOnly = true}, {2}},
        {{.port = "COM9"}, {}},
    };
    const auto reader = Journal::OpenForReading(path);
    for (const auto& c : cases) {
        std::vector<std::int64_t> ids;
        for (const auto& row : reader->Read(c.filter)) ids.push_back(row.id);
        EXPECT_EQ(ids, c.ids) << "last " << c.filter.last.value_or(-1) << " since " << c.filter.since.value_or("")
                              << " port " << c.filter.port.value_or("");
    }
}

TEST(Journal, DatesTheSinceFilterTakes) {
    for (const char* good : {"2027-01-03", "2027-01-03T10:00", "2027-01-03 10:00:59", "2027-01-03T10:00:59.5Z"})
        EXPECT_TRUE(IsJournalDate(good)) << good;
    for (const char* bad : {"", "yesterday", "2027-1-3", "2027-01-03T10", "2027-01-03'; DROP TABLE jobs"})
        EXPECT_FALSE(IsJournalDate(bad)) << bad;
}

TEST(Journal, FailuresNameTheFileAndTheReason) {
    test::TempDir dir("journal");
    const auto missingFolder = dir.file("nowhere/journal.sqlite");
    try {
        Journal::OpenForWriting(missingFolder);
        FAIL() << "opened";
    } catch (const JournalError& error) {
        EXPECT_NE(std::string(error.what()).find(missingFolder), std::string::npos) << error.what();
    }
    EXPECT_THROW(Journal::OpenForReading(dir.file("absent.sqlite")), JournalError);
    const auto text = dir.write("notes.sqlite", "these are not the rows you are looking for\n");
    EXPECT_THROW(Journal::OpenForWriting(text), JournalError);
    EXPECT_THROW(Journal::OpenForReading(text), JournalError);

    const auto later = dir.file("later.sqlite");
    Journal::OpenForWriting(later);
    sqlite3* db = nullptr;
    sqlite3_open(later.c_str(), &db);
    sqlite3_exec(db, "PRAGMA user_version=9", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    try {
        Journal::OpenForWriting(later);
        FAIL() << "wrote a later layout";
    } catch (const JournalError& error) {
        EXPECT_NE(std::string(error.what()).find("later version"), std::string::npos) << error.what();
    }
}

TEST(Journal, ReadingNeverCreatesOrWrites) {
    test::TempDir dir("journal");
    const auto path = dir.file("journal.sqlite");
    EXPECT_THROW(Journal::OpenForReading(path), JournalError);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Each child process writes its rows through a journal of its own.
pid_t Writer(const std::string& path, int process, int rows) {
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 0;
        try {
            auto journal = Journal::OpenForWriting(path);
            for (int i = 0; i < rows || rows < 0; ++i) journal->Append(Row("COM" + std::to_string(process), i));
        } catch (const JournalError& error) {
            std::fprintf(stderr, "writer %d: %s\n", process, error.what());
            status = 1;
        }
        _exit(status);
    }
    return pid;
}

TEST(Journal, FourProcessesWriteOneJournalAtOnce) {
    test::TempDir dir("journal");
    const auto path = dir.file("journal.sqlite");
    std::vector<pid_t> writers;
    for (int process = 1; process <= 4; ++process) writers.push_back(Writer(path, process, 5));
    for (pid_t pid : writers) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto journal = Journal::OpenForReading(path);
    EXPECT_EQ(journal->Read().size(), 20u);
    for (int process = 1; process <= 4; ++process)
        EXPECT_EQ(journal->Read({.port = "COM" + std::to_string(process)}).size(), 5u);
    EXPECT_EQ(journal->IntegrityCheck(), "ok");
}

TEST(Journal, AProcessKilledWhileWritingLeavesEveryCommittedRowWhole) {
    test::TempDir dir("journal");
    const auto path = dir.file("journal.sqlite");
    Journal::OpenForWriting(path);  // the table exists before the writer starts
    const pid_t writer = Writer(path, 1, -1);
    const auto reader = Journal::OpenForReading(path);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (reader->Read({.last = 50}).size() < 50 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);

    const auto after = Journal::OpenForReading(path);
    EXPECT_EQ(after->IntegrityCheck(), "ok");
    const auto rows = after->Read();
    ASSERT_GE(rows.size(), 50u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto expected = Row("COM1", static_cast<int>(i));
        expected.id = static_cast<std::int64_t>(i + 1);
        EXPECT_EQ(rows[i], expected) << "row " << i + 1;
    }
    // Writing goes on where the killed process stopped.
    EXPECT_EQ(Journal::OpenForWriting(path)->Append(Row("COM2", 0)), static_cast<std::int64_t>(rows.size() + 1));
}

}  // namespace
}  // namespace ostrel
