// The journal: one row per job in an SQLite database that several processes
// on one machine write at once. Write-ahead logging and a busy time-out let
// them share the file; each row is one transaction, so that a process killed
// at any moment leaves every row it committed and never half a row.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "journal/JournalRow.h"

struct sqlite3;

namespace ostrel {

// Names the file and what went wrong with it.
class JournalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which rows to read; every filter set narrows the rows.
struct JournalFilter {
    std::optional<int> last = {};           // the newest N, still oldest first
    std::optional<std::string> since = {};  // started at or after: "YYYY-MM-DD[THH:MM[:SS]]", UTC
    std::optional<std::string> port = {};
    bool failedOnly = false;
};

class Journal {
public:
    // The layout of the table; a file of a later layout is not written.
    static constexpr int kLayoutVersion = 1;

    // Creates the file and its table when missing.
    static std::unique_ptr<Journal> OpenForWriting(const std::string& path);
    // Never writes; the file must exist.
    static std::unique_ptr<Journal> OpenForReading(const std::string& path);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Returns the row's id.
    std::int64_t Append(const JournalRow& row);
    std::vector<JournalRow> Read(const JournalFilter& filter = {}) const;
    // "ok" when SQLite finds the file sound.
    std::string IntegrityCheck() const;

    const std::string& Path() const { return path_; }

private:
    Journal(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}
    void Prepare();
    int Layout() const;
    [[noreturn]] void Fail(const std::string& what) const;
    void Execute(const char* sql) const;

    std::string path_;
    sqlite3* db_;
};

// True when `text` is a date the --since filter takes.
bool IsJournalDate(const std::string& text);

}  // namespace ostrel
