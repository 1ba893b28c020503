// The automation server on the session bus: "ostrel.application" with the
// object "/" (ostrel.Application) that creates and releases objects
// "/objects/<n>" (ostrel.IOstrel) for its clients. Every call is handled on
// the main thread through the member table; a client that leaves the bus
// releases the objects it created. Each object signals the start, progress
// and end of its client's jobs to that client alone. SIGINT, SIGTERM and the
// loss of the bus end the server as "terminate" does.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QTimer>
#include <memory>
#include <string>

#include "app/AutomationServer.h"
#include "app/JobListener.h"
#include "automation/AutomationMembers.h"
#include "automation/ClientObjects.h"
#include "automation/JobEventRoute.h"

class QDBusServiceWatcher;

namespace ostrel {

class DBusAutomationServer : public QDBusVirtualObject, public AutomationServer, public JobListener {
public:
    // `program`: the absolute path that the activation file starts.
    explicit DBusAutomationServer(std::string program);
    ~DBusAutomationServer() override;

    void Register() override;
    void Unregister() override;
    void StartServing() override;
    void StopServing() override;
    std::string ServingFailure() const override { return failure_; }

    // Runs the event loop until the program ends: 0 after "terminate" or
    // the last release, 128 + the signal's number after SIGINT or SIGTERM,
    // 1 when serving could not begin or the bus was lost (the reason is on
    // stderr).
    int Serve(AppController& controller);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

    void JobStarted(const JobStart& start) override;
    void JobsRunning(const std::vector<JobLine>& lines) override;
    void JobEnded(const JobEnd& end) override;

private:
    void HandleApplicationCall(const QDBusMessage& message);
    void HandleObjectCall(const QDBusMessage& message);
    void Reply(const QDBusMessage& message, const QVariant& result);
    void Fail(const QDBusMessage& message, const QString& name, const QString& text);
    void ClientLeft(const QString& client);
    void Watch(const QString& client);
    // Sends the signal from every object of the client, to that client.
    void Emit(const std::string& client, const char* name, const QVariantList& arguments);
    // Ends serving as "terminate" does, with this exit status.
    void End(AppController& controller, int status);

    std::string program_;
    std::string failure_;
    bool serving_ = false;
    QDBusConnection bus_{QString()};
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QTimer refresh_;
    ClientObjects objects_;
    JobEventRoute route_;
    // The sender of the member call being handled: the jobs it starts are its own.
    QString caller_;
    int status_ = 0;
};

}  // namespace ostrel
