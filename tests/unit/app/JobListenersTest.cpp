// The listeners that follow every job (journal, JSON events) against the
// order of events a busy port gives: a start refused there begins and ends
// while the port's job runs, and must not take that job's place.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/JournalListener.h"
#include "app/JsonEventWriter.h"
#include "journal/Journal.h"
#include "tests/support/TempDir.h"

namespace ostrel::test {
namespace {

JobLine Flashing(const std::string& port) {
    JobLine line{port, "Downloading", "", 40, 1000, {}};
    line.target = {"NOR 8M", 0x00890018, 8 << 20, 1 << 20, true};
    return line;
}

// The running job with its module known, then a start refused on its busy
// port, then the running job's figures and end; then a job of its own on
// the same port.
void BusyPortEvents(JobListener& listener, JournalListener* journal) {
    if (journal) journal->SetStationIndex("COM1", 1);
    listener.JobStarted({"COM1", "/dev/ttyUSB0", {}, "115200", 0, "station"});
    listener.JobsRunning({Flashing("COM1")});
    listener.JobStarted({"COM1", "/dev/ttyUSB0", {}, "115200", 0, "automation"});
    listener.JobEnded({"COM1", 2, "Aborted", "Aborted"});
    listener.JobsRunning({Flashing("COM1")});
    listener.JobEnded({"COM1", 0, "Process successful", "[ERR 000000@01] Process successful", 1000});
    listener.JobStarted({"COM1", "/dev/ttyUSB0", {}, "115200", 0, "console"});
    listener.JobEnded({"COM1", 1, "Process aborted", "[ERR 000001@01] Process aborted"});
}

TEST(JobListeners, TheJournalKeepsTheRunningJobsRowThroughARefusalOnItsPort) {
    TempDir dir("job-listeners");
    const std::string path = dir.file("journal.sqlite");
    {
        JournalListener journal(path, "ostrel", "1.0", [](const std::string& warning) { ADD_FAILURE() << warning; });
        BusyPortEvents(journal, &journal);
    }
    const std::vector<JournalRow> rows = Journal::OpenForReading(path)->Read();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].code, 2);
    EXPECT_EQ(rows[0].origin, "automation");
    EXPECT_EQ(rows[0].stationIndex, std::nullopt);
    EXPECT_EQ(rows[1].code, 0);
    EXPECT_EQ(rows[1].origin, "station");
    EXPECT_EQ(rows[1].flashName, "NOR 8M");
    EXPECT_EQ(rows[1].stationIndex, 1);
    // A station's position belongs to the job it was given for alone.
    EXPECT_EQ(rows[2].origin, "console");
    EXPECT_EQ(rows[2].stationIndex, std::nullopt);
}

// A journal that cannot be written is told once, and the next end tries
// again: a long run loses only the rows of the time it could not write.
TEST(JobListeners, AJournalThatCouldNotBeWrittenIsToldOnceAndTriedAgain) {
    TempDir dir("job-listeners");
    dir.write("later", "a file where the journal's folder is to be");
    const std::string path = dir.file("later/journal.sqlite");
    std::vector<std::string> warnings;
    JournalListener journal(path, "ostrel", "1.0", [&](const std::string& warning) { warnings.push_back(warning); });
    const auto job = [&journal](ErrorCode code) {
        journal.JobStarted({"COM1", "/dev/ttyUSB0", {}, "115200", 0, "console"});
        journal.JobEnded({"COM1", code, "", ""});
    };
    job(1);
    job(2);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(path), std::string::npos) << warnings[0];
    std::filesystem::remove(dir.file("later"));
    std::filesystem::create_directory(dir.file("later"));
    job(0);
    const std::vector<JournalRow> rows = Journal::OpenForReading(path)->Read();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, 0);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(JobListeners, JsonEventsShowTheRunningJobsModuleOnceThroughARefusal) {
    std::ostringstream out;
    JsonEventWriter json(out);
    BusyPortEvents(json, nullptr);
    const std::string events = out.str();
    EXPECT_NE(events.find("\"event\":\"target\""), std::string::npos) << events;
    EXPECT_EQ(events.find("\"event\":\"target\""), events.rfind("\"event\":\"target\"")) << events;
}

}  // namespace
}  // namespace ostrel::test
