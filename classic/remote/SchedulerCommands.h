// What the scheduler thread does with each command it takes from its
// queue; the record is the copy queued with it. Called on the scheduler
// thread, one at a time.
#pragma once

#include "classic/remote/DdeRecords.h"

namespace ostrel::classic {

enum SchedulerCode : int { kSetOptionsCommand = 0, kStartCommand = 1, kStopCommand = 2, kEndOfDownloadCommand = 3 };

class SchedulerCommands {
public:
    virtual ~SchedulerCommands() = default;
    virtual void SetOptions(const DdeRecord& setopt) = 0;
    virtual void StartDownload(const DdeRecord& startdwl) = 0;
    virtual void StopDownload(const DdeRecord& stopdwl) = 0;
    virtual void EndOfDownload(const DdeRecord& dwlover) = 0;
};

}  // namespace ostrel::classic
