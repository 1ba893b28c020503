// The automation server on the session bus: "ostrel.application" with the
// object "/" (ostrel.Application) that creates and releases objects
// "/objects/<n>" (ostrel.IOstrel) for its clients. Every call is handled on
// the main thread through the member table; a client that leaves the bus
// releases the objects it created.
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QTimer>
#include <memory>
#include <string>

#include "app/AutomationServer.h"
#include "automation/AutomationMembers.h"
#include "automation/ClientObjects.h"

class QDBusServiceWatcher;

namespace ostrel {

class DBusAutomationServer : public QDBusVirtualObject, public AutomationServer {
public:
    // `program`: the absolute path that the activation file starts.
    explicit DBusAutomationServer(std::string program);
    ~DBusAutomationServer() override;

    void Register() override;
    void Unregister() override;
    void StartServing() override;
    void StopServing() override;
    std::string ServingFailure() const override { return failure_; }

    // Runs the event loop until the program ends; 1 when serving could not
    // begin (the reason is on stderr), else 0.
    int Serve(AppController& controller);

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    void HandleApplicationCall(const QDBusMessage& message);
    void HandleObjectCall(const QDBusMessage& message);
    void Reply(const QDBusMessage& message, const QVariant& result);
    void Fail(const QDBusMessage& message, const QString& name, const QString& text);
    void ClientLeft(const QString& client);
    void Watch(const QString& client);

    std::string program_;
    std::string failure_;
    bool serving_ = false;
    QDBusConnection bus_{QString()};
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QTimer refresh_;
    ClientObjects objects_;
};

}  // namespace ostrel
