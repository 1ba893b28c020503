// The remote-control server without its transport: which client holds it,
// what its pokes queue, the current record of each advised item, and the
// remote-download mark. Pokes are only queued here; the scheduler thread
// executes them through the host, and every publication runs on the main
// thread through the outlet.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "classic/remote/CSchedulerThread.h"
#include "classic/remote/DdeOutlet.h"
#include "classic/remote/RemoteHost.h"
#include "classic/remote/RemoteOptionTable.h"

namespace ostrel::classic {

class DdeServer : private SchedulerCommands {
public:
    // One line per remote event (a client connected, options stored, a
    // start, a stop, a download's end, a client gone), from the thread of
    // the event; a headless server prints them.
    using EventLog = std::function<void(const std::string& line)>;

    DdeServer(RemoteHost& host, DdeOutlet& outlet, SchedulerPauses pauses = {});
    ~DdeServer() override;

    // Set before the first client connects.
    void SetEventLog(EventLog log) { log_ = std::move(log); }

    // Main thread: the client's requests, by its unique bus name.
    // Refused while another client holds the server or the host does not
    // accept one; else starts the scheduler and remote mode.
    bool Connect(const std::string& client);
    // Only the connected client disconnects; false for any other.
    bool Disconnect(const std::string& client);
    // The client left the bus: disconnected when it held the server.
    void ClientLeft(const std::string& client);
    // Queues "setopt", "startdwl" or "stopdwl"; false when the sender is
    // not the connected client, the item is unknown, the record short or
    // the queue full.
    bool Poke(const std::string& client, const std::string& item, std::span<const std::uint8_t> record);
    // The item's current record; empty for an unknown item.
    DdeRecord Request(const std::string& item) const;
    // The progress timer: the running downloads, once a remote start came.
    void PublishProgress();

    // Any thread: what the application reports of its jobs. Published only
    // while the remote-download mark is set.
    void DownloadEnded(const std::string& port, std::int32_t code);
    void FlashInfoFound(const std::string& port, const std::string& flashName, std::uint32_t sizeKb);

    bool Connected() const { return !client_.empty(); }
    const std::string& Client() const { return client_; }
    // Set by a remote start, cleared when the client disconnects.
    bool RemoteDownloadActive() const { return remoteDownload_; }
    const RemoteOptionTable& Options() const { return options_; }

private:
    void SetOptions(const DdeRecord& setopt) override;
    void StartDownload(const DdeRecord& startdwl) override;
    void StopDownload(const DdeRecord& stopdwl) override;
    void EndOfDownload(const DdeRecord& dwlover) override;
    // Main thread: keeps the record for requests and advises it.
    // Ends the client's connection; `how` ends its event line.
    bool Release(const std::string& client, const char* how);
    void Publish(const std::string& item, DdeRecord record);
    void Log(const std::string& line) const;

    RemoteHost& host_;
    DdeOutlet& outlet_;
    RemoteOptionTable options_;
    EventLog log_;
    std::string client_;
    std::atomic<bool> remoteDownload_{false};
    std::map<std::string, DdeRecord> current_;
    CSchedulerThread scheduler_;
};

}  // namespace ostrel::classic
