#include "classic/remote/DBusDdeService.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

#include "classic/remote/DdeNames.h"
#include "ostrel/DdeIntrospectionXml.h"

namespace ostrel::classic {
namespace {

const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// Registration and removal both walk this list. A path added here also needs a case in
// InterfaceOf, or its method calls are answered with UnknownMethod.
constexpr const char* kPaths[] = {kDdePath, kCommandPath, kInfoPath};

std::string Failure(const std::string& problem, const QString& reason) {
    return "Fatal error in DDE initialization\n" + problem + "\n" + reason.toStdString();
}

// The interface served at `path`.
QString InterfaceOf(const QString& path) {
    if (path == kCommandPath) return kCommandInterface;
    if (path == kInfoPath) return kInfoInterface;
    // The null string for a foreign path matches no interface in SignatureOf, so such a call ends
    // as an unknown method.
    return path == kDdePath ? kDdeInterface : QString();
}

// The in-argument signature of each method.
QString SignatureOf(const QString& interface, const QString& member) {
    if (interface == kDdeInterface && (member == "Connect" || member == "Disconnect")) return "";
    // A string and a byte array, which HandleCall reads as arguments 0 and 1.
    if (interface == kCommandInterface && member == "Poke") return "say";
    if (interface == kInfoInterface && (member == "StartAdvise" || member == "StopAdvise" || member == "Request"))
        return "s";
    // "?" is no D-Bus type code, so it cannot be mistaken for the signature of a real call. The
    // empty string could not serve as this mark, as it stands for a method without arguments.
    return QStringLiteral("?");
}

// The <interface> element of the introspection file for `interface`.
QString InterfaceXml(const QString& interface) {
    const QString xml = QString::fromUtf8(kDdeIntrospectionXml);
    const qsizetype start = xml.indexOf(QStringLiteral("<interface name=\"%1\">").arg(interface));
    if (start < 0) return {};
    const QString end = QStringLiteral("</interface>");
    // The length runs from the opening tag through the closing one: with start 100 and the closing
    // tag at 400, 400 + 12 - 100 = 312 characters.
    return xml.mid(start, xml.indexOf(end, start) + end.size() - start) + "\n";
}

// This QByteArray constructor copies the bytes, so the result may outlive the record.
QByteArray Bytes(const DdeRecord& record) {
    return QByteArray(reinterpret_cast<const char*>(record.data()), static_cast<qsizetype>(record.size()));
}

}  // namespace

// The pauses come from the parameter because server_ is declared before timings_, which is not yet
// initialised here. The server may take *this this early since its constructor only keeps the
// reference.
DBusDdeService::DBusDdeService(RemoteHost& host, DdeServiceTimings timings)
    : server_(host, *this, timings.pauses), timings_(timings) {
    progressTimer_.setInterval(timings_.progressPeriod);
    QObject::connect(&progressTimer_, &QTimer::timeout, this, [this] { server_.PublishProgress(); });
}

// Shutdown runs here while the members still exist, as releasing the client needs the server, the
// watcher and the timer.
DBusDdeService::~DBusDdeService() { Shutdown(); }

QString DBusDdeService::BusName() { return QString(kDdeBusNamePrefix) + QString::number(::getpid()); }

// The objects first, then the name: a client that finds the name finds them.
std::string DBusDdeService::Initialise() {
    // A repeated call while serving counts as success and registers nothing twice.
    if (serving_) return {};
    bus_ = QDBusConnection::sessionBus();
    if (!bus_.isConnected()) {
        return Failure("Problem with InitializeDDE", "Cannot reach the session bus: " + bus_.lastError().message());
    }
    for (const char* path : kPaths) {
        // SingleNode binds the handler to exactly this path, so "/" does not answer for the paths
        // below it.
        if (!bus_.registerVirtualObject(path, this, QDBusConnection::SingleNode)) {
            UnregisterObjects();
            return Failure("Problem with CreateStringHandles", QString("Cannot register the object ") + path);
        }
    }
    if (!bus_.registerService(BusName())) {
        const QString reason = "Cannot take the bus name " + BusName() + ": " + bus_.lastError().message();
        // Without the name the objects must go too, so that a failed attempt leaves nothing
        // registered and can be repeated.
        UnregisterObjects();
        return Failure("Problem with RegisterServer", reason);
    }
    watcher_ = std::make_unique<QDBusServiceWatcher>();
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this,
                     [this](const QString& client) { ClientLeft(client); });
    // Set last: until then Advise sends nothing and Shutdown has nothing to undo.
    serving_ = true;
    return {};
}

void DBusDdeService::Shutdown() {
    if (!serving_) return;
    // Must come before the watcher is reset, because Disconnected dereferences it. With no client
    // the name is empty and the server refuses it, so nothing happens.
    Disconnect(QString::fromStdString(server_.Client()));
    bus_.unregisterService(BusName());
    UnregisterObjects();
    watcher_.reset();
    serving_ = false;
}

void DBusDdeService::UnregisterObjects() {
    for (const char* path : kPaths) bus_.unregisterObject(path);
}

// The bus's standard interfaces (introspection, peer, properties) are Qt's.
bool DBusDdeService::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.interface().startsWith(QLatin1String("org.freedesktop.DBus."))) return false;
    HandleCall(message);
    return true;
}

void DBusDdeService::HandleCall(const QDBusMessage& message) {
    const QString interface = InterfaceOf(message.path());
    const QString member = message.member();
    const QString expected = SignatureOf(interface, member);
    if ((!message.interface().isEmpty() && message.interface() != interface) || expected == "?") {
        bus_.send(message.createErrorReply(kUnknownMethod, QString("%1 has no method %2").arg(interface, member)));
        return;
    }
    if (message.signature() != expected) {
        bus_.send(message.createErrorReply(
            kInvalidArgs, QString("%1 takes (%2), not (%3)").arg(member, expected, message.signature())));
        return;
    }
    const QString client = message.service();
    const QVariantList in = message.arguments();
    QDBusMessage reply = message.createReply();
    if (member == "Connect") {
        reply << Connect(client);
    } else if (member == "Disconnect") {
        Disconnect(client);
    } else if (member == "Poke") {
        const QByteArray record = in.at(1).toByteArray();
        reply << server_.Poke(client.toStdString(), in.at(0).toString().toStdString(),
                              std::span(reinterpret_cast<const std::uint8_t*>(record.constData()),
                                        static_cast<std::size_t>(record.size())));
    } else if (member == "Request") {
        reply << Bytes(server_.Request(in.at(0).toString().toStdString()));
    } else {
        const std::string item = in.at(0).toString().toStdString();
        if (member == "StartAdvise")
            advised_.insert(item);
        else
            advised_.erase(item);
        reply << true;
    }
    bus_.send(reply);
}

// A client already gone when its watch begins is disconnected at once.
bool DBusDdeService::Connect(const QString& client) {
    if (!server_.Connect(client.toStdString())) return false;
    watcher_->addWatchedService(client);
    progressTimer_.start();
    // Asking after the watch is set leaves no gap: a client that goes earlier is found here, a
    // later one by the watcher. If both report it, the second ClientLeft no longer matches the
    // server's client and returns.
    if (!bus_.interface()->isServiceRegistered(client)) ClientLeft(client);
    return true;
}

void DBusDdeService::Disconnect(const QString& client) {
    // A caller that does not hold the server is refused there, so it cannot stop the timer or
    // clear the links of the connected client.
    if (server_.Disconnect(client.toStdString())) Disconnected(client);
}

void DBusDdeService::ClientLeft(const QString& client) {
    if (client.toStdString() != server_.Client()) return;
    server_.ClientLeft(client.toStdString());
    Disconnected(client);
}

// Advise links end with the client's connection.
void DBusDdeService::Disconnected(const QString& client) {
    watcher_->removeWatchedService(client);
    progressTimer_.stop();
    advised_.clear();
}

void DBusDdeService::Advise(const std::string& item, const DdeRecord& record) {
    // Dropping the signal loses no data: the server stored the record before calling, and Request
    // still returns it.
    if (!serving_ || !advised_.count(item)) return;
    QDBusMessage signal = QDBusMessage::createSignal(kInfoPath, kInfoInterface, kAdviseSignal);
    signal << QString::fromStdString(item) << Bytes(record);
    bus_.send(signal);
}

void DBusDdeService::PostToMain(std::function<void()> call) {
    {
        std::lock_guard lock(postedLock_);
        posted_.push_back(std::move(call));
    }
    QMetaObject::invokeMethod(
        this, [this] { RunPosted(); }, Qt::QueuedConnection);
}

// One call per wake-up, so the calls keep their order among the other
// events of the main thread.
void DBusDdeService::RunPosted() {
    std::function<void()> call;
    {
        std::lock_guard lock(postedLock_);
        if (posted_.empty()) return;
        call = std::move(posted_.front());
        posted_.pop_front();
    }
    call();
}

QString DBusDdeService::introspect(const QString& path) const { return InterfaceXml(InterfaceOf(path)); }

}  // namespace ostrel::classic
