// One row of the journal: a job as it ended, with what the module said of
// itself and which bytes went in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

struct JournalFile {
    std::string path;
    std::int64_t size = 0;
    std::string sha256;  // empty when the file could not be read at the end
    bool operator==(const JournalFile&) const = default;
};

struct JournalRow {
    std::int64_t id = 0;    // given by the journal
    std::string startedAt;  // UTC, "2027-01-03T15:24:06.123Z"
    std::string endedAt;
    std::string host;
    std::string program;  // "ostrel" or "ostrel-classic"
    std::string version;
    std::string port;
    std::string device;  // path or URL the port led to
    std::string origin;  // window, console, automation, remote, station
    // As the module reported them; empty when it never did.
    std::optional<std::string> flashName;
    std::optional<std::int64_t> flashId;
    std::optional<std::int64_t> flashSize;
    std::optional<std::int64_t> ramSize;
    std::vector<JournalFile> files;
    std::string rate;
    int code = 0;
    std::string message;
    std::string resultLine;
    std::optional<bool> verified;  // empty when the job did not verify
    std::int64_t bytesSent = 0;
    double elapsedSeconds = 0;
    std::optional<std::int64_t> stationIndex;
    bool operator==(const JournalRow&) const = default;
};

// The time now as the journal writes it: UTC, ISO 8601 with milliseconds.
std::string JournalTimeNow();

}  // namespace ostrel
