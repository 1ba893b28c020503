// The remote-control service on the session bus: bus name
// "ostrel.dde.ostrel<pid>", object "/" (ostrel.Dde: Connect, Disconnect),
// "/command" (ostrel.Dde.Command: Poke) and "/info" (ostrel.Dde.Info:
// StartAdvise, StopAdvise, Request and the Advise signal). Calls arrive on
// the main thread and go to the DdeServer; the connected client is known by
// its unique bus name, and one that leaves the bus is disconnected. While a
// client is connected a timer publishes the progress of the running
// downloads.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "classic/remote/DdeServer.h"
#include "classic/remote/RemoteEvents.h"

class QDBusServiceWatcher;

namespace ostrel::classic {

struct DdeServiceTimings {
    std::chrono::milliseconds progressPeriod{2000};
    SchedulerPauses pauses;
};

class DBusDdeService : public QDBusVirtualObject, public RemoteEvents, private DdeOutlet {
public:
    explicit DBusDdeService(RemoteHost& host, DdeServiceTimings timings = {});
    ~DBusDdeService() override;

    // Joins the session bus and takes the service's name. Empty when it
    // serves; else the message to show once ("Fatal error in DDE
    // initialization\n" and what failed), and the program goes on without
    // the service.
    std::string Initialise();
    // Gives the name back and leaves remote mode.
    void Shutdown();
    bool Serving() const { return serving_; }
    // "ostrel.dde.ostrel" + this process's id.
    static QString BusName();

    // Any thread: what the application reports of its jobs.
    void DownloadEnded(const std::string& port, std::int32_t code) override { server_.DownloadEnded(port, code); }
    void FlashInfoFound(const std::string& port, const std::string& flashName, std::uint32_t sizeKb) override {
        server_.FlashInfoFound(port, flashName, sizeKb);
    }
    // Set before the first client connects (see DdeServer::EventLog).
    void SetEventLog(DdeServer::EventLog log) { server_.SetEventLog(std::move(log)); }
    bool RemoteDownloadActive() const { return server_.RemoteDownloadActive(); }
    bool ClientConnected() const { return server_.Connected(); }
    const RemoteOptionTable& Options() const { return server_.Options(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void Advise(const std::string& item, const DdeRecord& record) override;
    void PostToMain(std::function<void()> call) override;
    void RunPosted();

    void HandleCall(const QDBusMessage& message);
    bool Connect(const QString& client);
    void Disconnect(const QString& client);
    void ClientLeft(const QString& client);
    void Disconnected(const QString& client);
    void UnregisterObjects();

    DdeServer server_;
    const DdeServiceTimings timings_;
    QDBusConnection bus_{QString()};
    bool serving_ = false;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QTimer progressTimer_;
    std::set<std::string> advised_;
    // Calls posted by the scheduler's thread, run in order on the main
    // thread. They wait here under a lock of our own rather than inside Qt's
    // queue, which only carries the wake-up.
    std::mutex postedLock_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace ostrel::classic
