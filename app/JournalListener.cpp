#include "app/JournalListener.h"

#include <unistd.h>

#include <filesystem>

#include "journal/JournalFiles.h"

namespace ostrel {
namespace {

std::string HostName() {
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 ? name : "";
}

// What tells a file's content changed without reading it.
std::string Stamp(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return {};
    const auto changed = std::filesystem::last_write_time(path, error);
    if (error) return {};
    return std::to_string(size) + "@" + std::to_string(changed.time_since_epoch().count());
}

bool Verified(const std::vector<PhaseRecord>& phases) {
    for (const auto& phase : phases) {
        if (phase.name == "verify") return true;
    }
    return false;
}

}  // namespace

JournalListener::JournalListener(std::string path, std::string program, std::string version, Warn warn)
    : path_(std::move(path)),
      program_(std::move(program)),
      version_(std::move(version)),
      host_(HostName()),
      warn_(std::move(warn)) {}

std::vector<JournalFile> JournalListener::Describe(const std::vector<std::string>& paths) {
    std::vector<JournalFile> files;
    for (const auto& path : paths) {
        const std::string stamp = Stamp(path);
        auto known = digests_.find(path);
        if (stamp.empty() || known == digests_.end() || known->second.first != stamp) {
            digests_[path] = {stamp, DescribeFiles({path}).front()};
            known = digests_.find(path);
        }
        files.push_back(known->second.second);
    }
    return files;
}

void JournalListener::JobStarted(const JobStart& start) {
    Running& job = running_.Started(start.port);
    job.started = std::chrono::steady_clock::now();
    JournalRow& row = job.row;
    row.startedAt = JournalTimeNow();
    row.host = host_;
    row.program = program_;
    row.version = version_;
    row.port = start.port;
    row.device = start.device;
    row.origin = start.origin;
    row.rate = start.rate;
    row.files = Describe(start.files);
    if (auto index = stationIndex_.find(start.port); index != stationIndex_.end()) {
        row.stationIndex = index->second;
        stationIndex_.erase(index);
    }
}

void JournalListener::JobsRunning(const std::vector<JobLine>& lines) {
    for (const auto& line : lines) {
        Running* job = running_.Running(line.port);
        if (!job || line.target.flashName.empty()) continue;
        JournalRow& row = job->row;
        // A module that reports no id or RAM size (the older generation
        // reports its flash by name and size) leaves them unknown.
        row.flashName = line.target.flashName;
        row.flashId = line.target.flashId ? std::optional<std::int64_t>(line.target.flashId) : std::nullopt;
        row.flashSize = line.target.flashSize;
        row.ramSize = line.target.ramSize ? std::optional<std::int64_t>(line.target.ramSize) : std::nullopt;
    }
}

void JournalListener::JobEnded(const JobEnd& end) {
    std::optional<Running> job = running_.Ended(end.port);
    if (!job) return;
    JournalRow row = std::move(job->row);
    const auto started = job->started;
    row.endedAt = JournalTimeNow();
    row.code = end.code;
    row.message = end.message;
    row.resultLine = end.resultLine;
    row.bytesSent = end.bytes;
    row.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (Verified(end.phases)) row.verified = end.code == 0;

    Append(row);
}

// A failure (another writer holding the journal too long, a full disk)
// is told once; the next job's end tries again, so that a program that runs
// for days loses only the rows that could not be written.
void JournalListener::Append(const JournalRow& row) {
    try {
        if (!journal_) journal_ = Journal::OpenForWriting(path_);
        journal_->Append(row);
    } catch (const JournalError& error) {
        journal_.reset();
        if (warn_ && !warned_) warn_(std::string("Warning: no journal is kept: ") + error.what());
        warned_ = true;
    }
}

}  // namespace ostrel
