/*
 * Reaches the trace tool through blocking calls on the session bus, with each failure logged and
 * replaced by a harmless default.
 */
#include "automation/DBusVigilTool.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "core/Diagnostics.h"

namespace ostrel {
namespace {

class DBusVigilTool : public VigilTool {
public:
    std::string port() override {
        // The reply is also invalid when its type is not a string, so a wrong answer ends in
        // Failed too.
        const QDBusReply<QString> reply = Send("port");
        return reply.isValid() ? reply.value().toStdString() : Failed("port", reply.error(), std::string());
    }
    bool connected() override {
        const QDBusReply<bool> reply = Send("connected");
        return reply.isValid() ? reply.value() : Failed("connected", reply.error(), false);
    }
    void disconnect() override { Call("disconnect"); }
    void connect() override { Call("connect"); }

private:
    void Call(const char* member) {
        const QDBusReply<void> reply = Send(member);
        // The 0 only gives the template a type; the returned value is dropped.
        if (!reply.isValid()) Failed(member, reply.error(), 0);
    }
    static QDBusMessage Send(const char* member) {
        return QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kVigilBusName, kVigilPath, kVigilInterface, member));
    }
    // Logs the error and returns the fallback, so callers see an empty port or "not connected" and
    // no exception.
    template <typename T>
    static T Failed(const char* member, const QDBusError& error, T fallback) {
        DebugOutput(std::string("The trace tool did not answer ") + member + ": " + error.message().toStdString());
        return fallback;
    }
};

}  // namespace

std::unique_ptr<VigilTool> ConnectDBusVigil() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Presence is tested only now; if the tool leaves later, its calls end in Failed.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kVigilBusName)) return nullptr;
    return std::make_unique<DBusVigilTool>();
}

}  // namespace ostrel
