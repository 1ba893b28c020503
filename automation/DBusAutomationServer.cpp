/*
 * Answers automation calls on the session bus. StartServing must come before Serve: it connects,
 * registers the paths and takes the bus name, and Serve then runs the event loop until StopServing
 * ends it. Qt passes messages to handleMessage, which sends those for "/" to the code that creates
 * and releases objects and the others to the member table. The set of objects is shared by these
 * paths and by the bus watcher, and the controller is told of each object created or released so
 * that its count follows.
 */
#include "automation/DBusAutomationServer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <iostream>

#include "app/AppController.h"
#include "automation/AutomationNames.h"
#include "automation/DispatchArguments.h"
#include "automation/Introspection.h"
#include "automation/ServiceFile.h"

namespace ostrel {
namespace {

// The timer handles pending events five times a second, in addition to the wake-ups that the
// controller asks for.
constexpr int kRefreshMs = 200;
const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");

// The n of "/objects/<n>"; 0 for any other path.
int ObjectNumber(const QString& path) {
    // "/objects/12" gives 12, while "/objects/0", "/objects/x" and "/objects/1/2" give 0. Object
    // numbers start at 1, so 0 never matches an object.
    const QString prefix = QString(kObjectsPath) + "/";
    if (!path.startsWith(prefix)) return 0;
    bool ok = false;
    const int number = path.mid(prefix.size()).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

QString ObjectPath(int number) { return QString(kObjectsPath) + "/" + QString::number(number); }

// Looked up anew for each use and not kept, because the controller or its manager can be gone
// while messages still arrive.
AppController* Controller() {
    AppController* controller = AppController::Current();
    return controller && controller->Manager() ? controller : nullptr;
}

}  // namespace

DBusAutomationServer::DBusAutomationServer(std::string program) : program_(std::move(program)) {
    refresh_.setInterval(kRefreshMs);
}

// Defined here because the header only declares QDBusServiceWatcher, and unique_ptr needs the
// complete type to delete it.
DBusAutomationServer::~DBusAutomationServer() = default;

void DBusAutomationServer::Register() {
    std::string error;
    if (!ServiceFile::Write(program_, error))
        std::cerr << "The automation server was not registered: " << error << std::endl;
}

void DBusAutomationServer::Unregister() {
    std::string error;
    if (!ServiceFile::Remove(error))
        std::cerr << "The automation server was not unregistered: " << error << std::endl;
}

// Objects first, then the name: a client that finds the name finds them.
void DBusAutomationServer::StartServing() {
    bus_ = QDBusConnection::sessionBus();
    if (!bus_.isConnected()) {
        // The reason is kept until Serve prints it; serving_ stays false, which makes Serve return
        // 1.
        failure_ = "cannot reach the session bus: " + bus_.lastError().message().toStdString();
        return;
    }
    // SingleNode covers "/" alone, while SubPath covers "/objects" and everything below it, so a
    // new object needs no registration of its own.
    bus_.registerVirtualObject(kApplicationPath, this, QDBusConnection::SingleNode);
    bus_.registerVirtualObject(kObjectsPath, this, QDBusConnection::SubPath);
    if (!bus_.registerService(kAutomationBusName)) {
        failure_ = std::string("the bus name ") + kAutomationBusName + " is taken by another process: " +
                   bus_.lastError().message().toStdString();
        return;
    }
    watcher_ = std::make_unique<QDBusServiceWatcher>();
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered,
                     [this](const QString& client) { ClientLeft(client); });
    serving_ = true;
}

void DBusAutomationServer::StopServing() {
    // Undoes StartServing in reverse: the name goes first, so that no new client finds the server
    // while its objects disappear. The exit below happens even when serving never began.
    if (serving_) {
        bus_.unregisterService(kAutomationBusName);
        bus_.unregisterObject(kObjectsPath, QDBusConnection::UnregisterTree);
        bus_.unregisterObject(kApplicationPath);
        serving_ = false;
    }
    refresh_.stop();
    QCoreApplication::exit(0);
}

int DBusAutomationServer::Serve(AppController& controller) {
    if (!serving_) {
        std::cerr << "The automation server cannot serve: " << failure_ << std::endl;
        controller.Terminate();
        return 1;
    }
    // The wake-up only queues the work, so HandlePendingEvents runs in the application object's
    // thread, whichever thread raised the event.
    controller.SetEventWakeUp([&controller] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&controller] { controller.HandlePendingEvents(); },
                                  Qt::QueuedConnection);
    });
    QObject::connect(&refresh_, &QTimer::timeout, [&controller] { controller.HandlePendingEvents(); });
    refresh_.start();
    QCoreApplication::exec();
    // Removes the hook once the loop has ended, since nothing would run the queued work any more.
    controller.SetEventWakeUp({});
    return 0;
}

// The bus's standard interfaces (introspection, peer) are Qt's to answer.
bool DBusAutomationServer::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.interface().startsWith(QLatin1String("org.freedesktop.DBus."))) return false;
    // The handlers below dereference Controller() without a test of their own and depend on this
    // one.
    if (!Controller()) {
        Fail(message, kFailed, "The automation server is shutting down");
        return true;
    }
    // An exception from a member becomes an error reply instead of passing into Qt's dispatcher.
    // Returning true tells Qt that the message has been dealt with.
    try {
        if (message.path() == kApplicationPath) HandleApplicationCall(message);
        else HandleObjectCall(message);
    } catch (const std::exception& e) {
        Fail(message, kFailed, QString("The call ") + message.member() + " failed: " + e.what());
    }
    return true;
}

void DBusAutomationServer::HandleApplicationCall(const QDBusMessage& message) {
    const QString client = message.service();
    if (message.member() == "CreateObject" && message.signature().isEmpty()) {
        // The order matters: Watch may find the client already gone and release the object at
        // once, so the object must be stored and ClientCreated reported before that.
        const int number = objects_.Create(client.toStdString());
        Controller()->ClientCreated();
        Reply(message, QVariant::fromValue(QDBusObjectPath(ObjectPath(number))));
        Watch(client);
    } else if (message.member() == "Release" && message.signature() == "o") {
        const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
        // A path that is not an object path becomes number 0 and fails here like an object of
        // another client.
        if (!objects_.Release(client.toStdString(), ObjectNumber(path))) {
            Fail(message, kUnknownObject, path + " is not an object that this client created");
            return;
        }
        Reply(message, {});
        Controller()->ClientReleased();
    } else {
        Fail(message, kUnknownMethod,
             QString("%1 has no method %2 taking (%3)").arg(kApplicationInterface, message.member(), message.signature()));
    }
}

void DBusAutomationServer::HandleObjectCall(const QDBusMessage& message) {
    if (!objects_.Exists(ObjectNumber(message.path()))) {
        Fail(message, kUnknownObject, "No automation object " + message.path());
        return;
    }
    if (message.member() == kInvokeMember) {
        const QVariantList in = message.arguments();
        // Invoke takes an identifier and an array of variants: 7 with three values reaches
        // setIntExtOption, whose signature is "isi". If any step of this chain fails, args stays
        // empty and one error reply covers them all.
        const AutomationMember* member = message.signature() == "iav" ? MemberById(in.at(0).toInt()) : nullptr;
        const auto values = member ? VariantArray(in.at(1)) : std::nullopt;
        const auto args = values ? DispatchArguments(member->inSignature, *values) : std::nullopt;
        if (!args) {
            Fail(message, kBadDispatchError,
                 member ? QString("Wrong arguments for %1: expected (%2)").arg(member->name, member->inSignature)
                        : QString("No member with that identifier (1 to %1)").arg(kAutomationMembers.size()));
            return;
        }
        const QVariant result = member->call(*Controller(), *args);
        // A D-Bus variant must hold a value, so a member without a result answers Invoke with an
        // empty string.
        Reply(message, QVariant::fromValue(QDBusVariant(result.isValid() ? result : QVariant(QString()))));
        return;
    }
    const AutomationMember* member = MemberByName(message.member());
    if (!member) {
        Fail(message, kUnknownMethod, QString("%1 has no method %2").arg(kObjectInterface, message.member()));
        return;
    }
    // The exact match is what allows the table's functions to index their arguments unchecked:
    // setResetDelay runs for "ii" but not for "i".
    if (message.signature() != QLatin1String(member->inSignature)) {
        Fail(message, kInvalidArgs,
             QString("%1 takes (%2), not (%3)").arg(member->name, member->inSignature, message.signature()));
        return;
    }
    Reply(message, member->call(*Controller(), message.arguments()));
}

void DBusAutomationServer::Reply(const QDBusMessage& message, const QVariant& result) {
    QDBusMessage reply = message.createReply();
    // An invalid result sends an empty reply, which still tells the client that the call is
    // finished.
    if (result.isValid()) reply << result;
    bus_.send(reply);
}

void DBusAutomationServer::Fail(const QDBusMessage& message, const QString& name, const QString& text) {
    bus_.send(message.createErrorReply(name, text));
}

// A client already gone when its watch began is released at once.
void DBusAutomationServer::Watch(const QString& client) {
    // One watch serves all objects of a client, so a second CreateObject stops here.
    if (watcher_->watchedServices().contains(client)) return;
    watcher_->addWatchedService(client);
    if (!bus_.interface()->isServiceRegistered(client)) ClientLeft(client);
}

void DBusAutomationServer::ClientLeft(const QString& client) {
    watcher_->removeWatchedService(client);
    // Reports one release per object, so three objects give three calls. A second run for the same
    // client finds nothing and reports nothing. The controller is fetched again each time, as a
    // release may bring its end.
    for (std::size_t i = objects_.ReleaseAll(client.toStdString()).size(); i > 0; --i) {
        if (AppController* controller = Controller()) controller->ClientReleased();
    }
}

// "/objects" has no interface of its own and lists the existing objects as child nodes; an unknown
// path gives an empty string.
QString DBusAutomationServer::introspect(const QString& path) const {
    if (path == kApplicationPath) return ApplicationInterfaceXml();
    if (path == kObjectsPath) {
        QString children;
        for (int number : objects_.Objects()) children += QStringLiteral("  <node name=\"%1\"/>\n").arg(number);
        return children;
    }
    return objects_.Exists(ObjectNumber(path)) ? ObjectInterfaceXml() : QString();
}

}  // namespace ostrel
