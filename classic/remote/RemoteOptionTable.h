// The job options that remote clients stored, by port name ("COM3"), and
// the default record ("COM255", port 255) that every port without options
// of its own uses. A "setopt" creates or overwrites a port's record whole.
// Written by the scheduler thread, read by the window: every member locks.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "classic/engine/ClassicJob.h"
#include "classic/remote/DdeRecords.h"

namespace ostrel::classic {

class RemoteOptionTable {
public:
    RemoteOptionTable();

    // Stores the record's fields as the job of its port and returns the
    // port's name ("COM255" for the default record).
    std::string Store(const SetOptionsRecord& record);
    // The job for a start on `port`: its own record, else the default.
    ClassicJob JobFor(const std::string& port) const;
    // The ports that have a record of their own, the default first.
    std::vector<std::string> Ports() const;
    // The record stored for `port` itself ("COM255": the default).
    std::optional<ClassicJob> Stored(const std::string& port) const;

    // The job a "setopt" record stands for.
    static ClassicJob JobOf(const SetOptionsRecord& record);

private:
    mutable std::mutex mutex_;
    std::map<std::string, ClassicJob> jobs_;
};

}  // namespace ostrel::classic
