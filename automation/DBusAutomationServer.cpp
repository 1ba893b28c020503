#include "automation/DBusAutomationServer.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <iostream>

#include "app/AppController.h"
#include "automation/AutomationNames.h"
#include "automation/DispatchArguments.h"
#include "automation/Introspection.h"
#include "automation/ServiceFile.h"
#include "core/SignalPipe.h"
#include "core/Messages.h"

namespace ostrel {
namespace {

constexpr int kRefreshMs = 200;
constexpr int kSignalStatusBase = 128;
constexpr int kFailedStatus = 1;
const QString kUnknownObject = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kFailed = QStringLiteral("org.freedesktop.DBus.Error.Failed");
const QString kAccessDenied = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");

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
    if (!ServiceFile::Remove(error)) std::cerr << "The automation server was not unregistered: " << error << std::endl;
}

// Objects first, then the name: a client that finds the name finds them.
void DBusAutomationServer::StartServing() {
    bus_ = QDBusConnection::sessionBus();
    if (!bus_.isConnected()) {
        failure_ = "cannot reach the session bus: " + bus_.lastError().message().toStdString();
        return;
    }
    bus_.registerVirtualObject(kApplicationPath, this, QDBusConnection::SingleNode);
    bus_.registerVirtualObject(kObjectsPath, this, QDBusConnection::SubPath);
    if (!bus_.registerService(kAutomationBusName)) {
        failure_ = std::string("the bus name ") + kAutomationBusName +
                   " is taken by another process: " + bus_.lastError().message().toStdString();
        return;
    }
    if (AppController* controller = AppController::Current()) controller->AddJobListener(*this);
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
        return kFailedStatus;
    }
    controller.SetEventWakeUp([&controller] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&controller] { controller.HandlePendingEvents(); }, Qt::QueuedConnection);
    });
    const SignalPipe interrupts{SIGINT, SIGTERM};
    std::unique_ptr<QSocketNotifier> signalWatch;
    if (interrupts.Fd() >= 0) {
        signalWatch = std::make_unique<QSocketNotifier>(interrupts.Fd(), QSocketNotifier::Read);
        QObject::connect(signalWatch.get(), &QSocketNotifier::activated, [this, &controller, &interrupts] {
            if (const int number = interrupts.Take()) End(controller, kSignalStatusBase + number);
        });
    }
    // A bus that went away takes every client with it: nobody could end
    // the server any more.
    QObject::connect(&refresh_, &QTimer::timeout, [this, &controller] {
        if (bus_.isConnected()) {
            controller.HandlePendingEvents();
            return;
        }
        std::cerr << "The automation server lost its session bus connection" << std::endl;
        End(controller, kFailedStatus);
    });
    refresh_.start();
    QCoreApplication::exec();
    controller.SetEventWakeUp({});
    return status_;
}

void DBusAutomationServer::End(AppController& controller, int status) {
    if (controller.HasShutDown()) return;
    status_ = status;
    controller.Terminate();
}

// The bus's standard interfaces (introspection, peer) are Qt's to answer.
bool DBusAutomationServer::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.interface().startsWith(QLatin1String("org.freedesktop.DBus."))) return false;
    if (!Controller()) {
        Fail(message, kFailed, "The automation server is shutting down");
        return true;
    }
    try {
        if (message.path() == kApplicationPath)
            HandleApplicationCall(message);
        else
            HandleObjectCall(message);
    } catch (const std::exception& e) {
        Fail(message, kFailed, QString("The call ") + message.member() + " failed: " + e.what());
    } catch (...) {
        Fail(message, kFailed, QString("The call ") + message.member() + " failed");
    }
    caller_.clear();
    return true;
}

void DBusAutomationServer::HandleApplicationCall(const QDBusMessage& message) {
    const QString client = message.service();
    if (message.member() == "CreateObject" && message.signature().isEmpty()) {
        const int number = objects_.Create(client.toStdString());
        Controller()->ClientCreated();
        Reply(message, QVariant::fromValue(QDBusObjectPath(ObjectPath(number))));
        Watch(client);
    } else if (message.member() == "Release" && message.signature() == "o") {
        const QString path = message.arguments().at(0).value<QDBusObjectPath>().path();
        if (!objects_.Release(client.toStdString(), ObjectNumber(path))) {
            Fail(message, kUnknownObject, path + " is not an object that this client created");
            return;
        }
        Reply(message, {});
        Controller()->ClientReleased();
    } else {
        Fail(message, kUnknownMethod,
             QString("%1 has no method %2 taking (%3)")
                 .arg(kApplicationInterface, message.member(), message.signature()));
    }
}

// An object answers the client that created it alone: another could
// otherwise stop its jobs or end the server.
void DBusAutomationServer::HandleObjectCall(const QDBusMessage& message) {
    const int number = ObjectNumber(message.path());
    if (!objects_.Exists(number)) {
        Fail(message, kUnknownObject, "No automation object " + message.path());
        return;
    }
    if (!objects_.Holds(message.service().toStdString(), number)) {
        Fail(message, kAccessDenied, message.path() + " answers only the client that created it");
        return;
    }
    if (message.member() == kInvokeMember) {
        const QVariantList in = message.arguments();
        const AutomationMember* member = message.signature() == "iav" ? MemberById(in.at(0).toInt()) : nullptr;
        const auto values = member ? VariantArray(in.at(1)) : std::nullopt;
        const auto args = values ? DispatchArguments(member->inSignature, *values) : std::nullopt;
        if (!args) {
            Fail(message, kBadDispatchError,
                 member ? QString("Wrong arguments for %1: expected (%2)").arg(member->name, member->inSignature)
                        : QString("No member with that identifier (1 to %1)").arg(kAutomationMembers.size()));
            return;
        }
        caller_ = message.service();
        const QVariant result = member->call(*Controller(), *args);
        caller_.clear();
        Reply(message, QVariant::fromValue(QDBusVariant(result.isValid() ? result : QVariant(QString()))));
        return;
    }
    const AutomationMember* member = MemberByName(message.member());
    if (!member) {
        Fail(message, kUnknownMethod, QString("%1 has no method %2").arg(kObjectInterface, message.member()));
        return;
    }
    if (message.signature() != QLatin1String(member->inSignature)) {
        Fail(message, kInvalidArgs,
             QString("%1 takes (%2), not (%3)").arg(member->name, member->inSignature, message.signature()));
        return;
    }
    caller_ = message.service();
    const QVariant result = member->call(*Controller(), message.arguments());
    caller_.clear();
    Reply(message, result);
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
    route_.ClientLeft(client.toStdString());
    for (std::size_t i = objects_.ReleaseAll(client.toStdString()).size(); i > 0; --i) {
        if (AppController* controller = Controller()) controller->ClientReleased();
    }
}

// A start asked by no client (there is none in automation mode) is nobody's.
void DBusAutomationServer::JobStarted(const JobStart& start) {
    AppController* controller = Controller();
    if (caller_.isEmpty() || !controller) return;
    route_.Started(start.port, caller_.toStdString(), controller->Manager()->IsBusy(start.port));
    Emit(caller_.toStdString(), "JobStarted", {PortNumberOf(start.port)});
}

void DBusAutomationServer::JobsRunning(const std::vector<JobLine>& lines) {
    const auto now = JobEventRoute::Clock::now();
    for (const JobLine& line : lines) {
        if (auto client = route_.ProgressDue(line.port, line.progress, line.bytes, now))
            Emit(*client, "JobProgress", {PortNumberOf(line.port), line.progress, qlonglong(line.bytes)});
    }
}

void DBusAutomationServer::JobEnded(const JobEnd& end) {
    if (auto client = route_.Ended(end.port))
        Emit(*client, "JobEnded", {PortNumberOf(end.port), end.code, QString::fromStdString(end.resultLine)});
}

// A signal with a destination reaches that client alone: another client's
// match rules never see it.
void DBusAutomationServer::Emit(const std::string& client, const char* name, const QVariantList& arguments) {
    if (!serving_) return;
    for (int number : objects_.ObjectsOf(client)) {
        QDBusMessage signal = QDBusMessage::createTargetedSignal(QString::fromStdString(client), ObjectPath(number),
                                                                 kObjectInterface, name);
        signal.setArguments(arguments);
        bus_.send(signal);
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
