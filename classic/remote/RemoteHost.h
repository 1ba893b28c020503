// What the remote-control service asks of the application that owns it.
// The application (window or console) implements it; the service calls it
// from the threads named beside each member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classic/engine/ClassicJob.h"

namespace ostrel::classic {

struct PortProgress {
    std::string port;  // "COM3"
    int percent = 0;
};

class RemoteHost {
public:
    virtual ~RemoteHost() = default;

    // Main thread. False while a download started from the window or the
    // command line runs, or a run on all ports: the client is refused.
    virtual bool AcceptsRemoteClient() const = 0;
    // Main thread. A client connected / left: the window adds or removes the
    // caption suffix, flashes, disables or enables its download controls.
    virtual void EnterRemoteMode() = 0;
    virtual void LeaveRemoteMode() = 0;

    // Scheduler thread. Starts a download on `port` ("COM3") with `job`;
    // 0 when it started, else the refusal code (2 a download already runs
    // on the port, 3 the job could not be made, 4 its thread could not
    // start, 120..122 the start checks). Must be safe from that thread.
    virtual std::int32_t StartRemoteDownload(const std::string& port, const ClassicJob& job) = 0;
    // Scheduler thread. Stops the download on `port`, if one runs.
    virtual void StopRemoteDownload(const std::string& port) = 0;
    // Main thread. A client stored the options of `port` ("COM255": the
    // default record): the Remote page shows them.
    virtual void RemoteOptionsStored(const std::string& port) = 0;

    // Main thread. Every running download's port and percent.
    virtual std::vector<PortProgress> RunningProgress() const = 0;
};

}  // namespace ostrel::classic
