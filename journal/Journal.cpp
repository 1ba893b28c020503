#include "journal/Journal.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <thread>

#include "journal/JournalFiles.h"

namespace ostrel {
namespace {

constexpr int kBusyMilliseconds = 10000;

constexpr const char* kCreate = R"(
CREATE TABLE IF NOT EXISTS jobs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  started_at TEXT NOT NULL,
  ended_at TEXT NOT NULL,
  host TEXT NOT NULL,
  program TEXT NOT NULL,
  version TEXT NOT NULL,
  port TEXT NOT NULL,
  device TEXT,
  origin TEXT NOT NULL,
  flash_name TEXT,
  flash_id INTEGER,
  flash_size INTEGER,
  ram_size INTEGER,
  files TEXT NOT NULL,
  rate TEXT,
  code INTEGER NOT NULL,
  message TEXT,
  result_line TEXT,
  verified INTEGER,
  bytes_sent INTEGER NOT NULL,
  elapsed_s REAL NOT NULL,
  station_index INTEGER
);
CREATE INDEX IF NOT EXISTS jobs_started_at ON jobs(started_at);
CREATE INDEX IF NOT EXISTS jobs_port ON jobs(port);
)";

constexpr const char* kColumns =
    "id, started_at, ended_at, host, program, version, port, device, origin, flash_name, flash_id, "
    "flash_size, ram_size, files, rate, code, message, result_line, verified, bytes_sent, elapsed_s, "
    "station_index";

// A prepared statement, finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    void Text(int index, const std::string& value) {
        sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    void Int(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    void Real(int index, double value) { sqlite3_bind_double(statement_, index, value); }
    template <typename T>
    void Optional(int index, const std::optional<T>& value) {
        if (!value)
            sqlite3_bind_null(statement_, index);
        else if constexpr (std::is_same_v<T, std::string>)
            Text(index, *value);
        else
            Int(index, static_cast<std::int64_t>(*value));
    }

    std::string TextAt(int column) const {
        const auto* text = sqlite3_column_text(statement_, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::optional<std::int64_t> IntAt(int column) const {
        if (IsNull(column)) return std::nullopt;
        return sqlite3_column_int64(statement_, column);
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

JournalRow RowAt(const Statement& s) {
    JournalRow row;
    row.id = s.IntAt(0).value_or(0);
    row.startedAt = s.TextAt(1);
    row.endedAt = s.TextAt(2);
    row.host = s.TextAt(3);
    row.program = s.TextAt(4);
    row.version = s.TextAt(5);
    row.port = s.TextAt(6);
    row.device = s.TextAt(7);
    row.origin = s.TextAt(8);
    if (!s.IsNull(9)) row.flashName = s.TextAt(9);
    row.flashId = s.IntAt(10);
    row.flashSize = s.IntAt(11);
    row.ramSize = s.IntAt(12);
    row.files = FilesFromJson(s.TextAt(13));
    row.rate = s.TextAt(14);
    row.code = static_cast<int>(s.IntAt(15).value_or(0));
    row.message = s.TextAt(16);
    row.resultLine = s.TextAt(17);
    if (auto verified = s.IntAt(18)) row.verified = *verified != 0;
    row.bytesSent = s.IntAt(19).value_or(0);
    row.elapsedSeconds = sqlite3_column_double(s.get(), 20);
    row.stationIndex = s.IntAt(21);
    return row;
}

// The rows hold "YYYY-MM-DDTHH:MM:SS.mmmZ": a date given with a space or a
// zone letter compares as text once it is written the same way.
std::string ComparableDate(std::string date) {
    if (date.size() > 10 && date[10] == ' ') date[10] = 'T';
    if (!date.empty() && date.back() == 'Z') date.pop_back();
    return date;
}

}  // namespace

// YYYY-MM-DD, then optionally [T ]HH:MM, :SS, .d to .ddd, and a final Z.
bool IsJournalDate(const std::string& text) {
    std::size_t at = 0;
    auto digits = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, ++at)
            if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
        return true;
    };
    auto take = [&](const char* choices) {
        if (at < text.size() && std::strchr(choices, text[at])) return ++at, true;
        return false;
    };
    if (!digits(4) || !take("-") || !digits(2) || !take("-") || !digits(2)) return false;
    if (take("T ")) {
        if (!digits(2) || !take(":") || !digits(2)) return false;
        if (take(":")) {
            if (!digits(2)) return false;
            if (take(".")) {
                std::size_t fraction = 0;
                while (fraction < 3 && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
                    ++fraction, ++at;
                if (fraction == 0) return false;
            }
        }
    }
    take("Z");
    return at == text.size();
}

std::unique_ptr<Journal> Journal::OpenForWriting(const std::string& path) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<Journal> journal(new Journal(path, db));
    if (opened != SQLITE_OK) journal->Fail("cannot be opened");
    journal->Prepare();
    return journal;
}

std::unique_ptr<Journal> Journal::OpenForReading(const std::string& path) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<Journal> journal(new Journal(path, db));
    if (opened != SQLITE_OK) journal->Fail("cannot be opened");
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    Statement check(db, "SELECT count(*) FROM jobs");
    if (!check) journal->Fail("is not a journal");
    return journal;
}

Journal::~Journal() { sqlite3_close_v2(db_); }

void Journal::Fail(const std::string& what) const {
    const char* reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    throw JournalError(path_ + ": the journal " + what + " (" + reason + ")");
}

// SQLite answers "busy" at once, without its busy handler, where waiting
// could deadlock (switching a new file to write-ahead logging while another
// process opens it): such a statement is tried again until the busy time.
void Journal::Execute(const char* sql) const {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMilliseconds);
    int result;
    while ((result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)) == SQLITE_BUSY &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (result != SQLITE_OK) Fail("cannot be written");
}

int Journal::Layout() const {
    Statement version(db_, "PRAGMA user_version");
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW) Fail("cannot be read");
    return sqlite3_column_int(version.get(), 0);
}

// The table and its indexes, made once by whichever process comes first;
// a journal already in the current layout costs no write lock.
void Journal::Prepare() {
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    Execute("PRAGMA journal_mode=WAL");
    // A commit survives the death of the process that made it; only a power
    // cut may take the newest rows back, never the file's consistency.
    Execute("PRAGMA synchronous=NORMAL");
    if (Layout() == kLayoutVersion) return;
    Execute("BEGIN IMMEDIATE");
    const int layout = Layout();
    if (layout > kLayoutVersion) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw JournalError(path_ + ": the journal was written by a later version (layout " + std::to_string(layout) +
                           ")");
    }
    if (layout < kLayoutVersion) {
        Execute(kCreate);
        Execute(("PRAGMA user_version=" + std::to_string(kLayoutVersion)).c_str());
    }
    Execute("COMMIT");
}

std::int64_t Journal::Append(const JournalRow& row) {
    Statement insert(db_, std::string("INSERT INTO jobs (") + kColumns +
                              ") VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!insert) Fail("cannot be written");
    insert.Text(1, row.startedAt);
    insert.Text(2, row.endedAt);
    insert.Text(3, row.host);
    insert.Text(4, row.program);
    insert.Text(5, row.version);
    insert.Text(6, row.port);
    insert.Text(7, row.device);
    insert.Text(8, row.origin);
    insert.Optional(9, row.flashName);
    insert.Optional(10, row.flashId);
    insert.Optional(11, row.flashSize);
    insert.Optional(12, row.ramSize);
    insert.Text(13, FilesToJson(row.files));
    insert.Text(14, row.rate);
    insert.Int(15, row.code);
    insert.Text(16, row.message);
    insert.Text(17, row.resultLine);
    insert.Optional(18, row.verified);
    insert.Int(19, row.bytesSent);
    insert.Real(20, row.elapsedSeconds);
    insert.Optional(21, row.stationIndex);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) Fail("cannot be written");
    return sqlite3_last_insert_rowid(db_);
}

std::vector<JournalRow> Journal::Read(const JournalFilter& filter) const {
    std::string sql = std::string("SELECT ") + kColumns + " FROM jobs WHERE 1";
    if (filter.port) sql += " AND port = ?1";
    if (filter.since) sql += " AND started_at >= ?2";
    if (filter.failedOnly) sql += " AND code != 0";
    sql += " ORDER BY id DESC";
    if (filter.last) sql += " LIMIT ?3";
    Statement select(db_, sql);
    if (!select) Fail("cannot be read");
    if (filter.port) select.Text(1, *filter.port);
    if (filter.since) select.Text(2, ComparableDate(*filter.since));
    if (filter.last) select.Int(3, *filter.last);
    std::vector<JournalRow> rows;
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) rows.push_back(RowAt(select));
    if (step != SQLITE_DONE) Fail("cannot be read");
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::string Journal::IntegrityCheck() const {
    Statement check(db_, "PRAGMA integrity_check");
    if (!check || sqlite3_step(check.get()) != SQLITE_ROW) Fail("cannot be read");
    return check.TextAt(0);
}

}  // namespace ostrel
