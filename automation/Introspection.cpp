#include "automation/Introspection.h"

#include <QStringList>
#include <initializer_list>
#include <utility>

#include "automation/AutomationMembers.h"
#include "automation/AutomationNames.h"

namespace ostrel {
namespace {

QString Argument(const QString& name, QChar type, const char* direction) {
    return QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n").arg(name, type, direction);
}

QString Method(const AutomationMember& m) {
    QString xml = QStringLiteral("    <method name=\"%1\">\n").arg(m.name);
    const QStringList names = QString(m.argumentNames).split(' ', Qt::SkipEmptyParts);
    const QString types(m.inSignature);
    for (qsizetype i = 0; i < types.size(); ++i) xml += Argument(names[i], types[i], "in");
    if (*m.outSignature) xml += Argument("result", QChar(*m.outSignature), "out");
    xml +=
        QStringLiteral("      <annotation name=\"ostrel.Help\" value=\"%1\"/>\n").arg(QString(m.help).toHtmlEscaped());
    return xml + "    </method>\n";
}

// The signals of an object: the start, progress and end of its client's jobs.
QString Signals() {
    struct Signal {
        const char* name;
        std::initializer_list<std::pair<const char*, char>> arguments;
    };
    static const Signal kSignals[] = {
        {"JobStarted", {{"port", 'i'}}},
        {"JobProgress", {{"port", 'i'}, {"percent", 'i'}, {"bytes", 'x'}}},
        {"JobEnded", {{"port", 'i'}, {"code", 'i'}, {"resultLine", 's'}}},
    };
    QString xml;
    for (const Signal& signal : kSignals) {
        xml += QStringLiteral("    <signal name=\"%1\">\n").arg(signal.name);
        for (const auto& [name, type] : signal.arguments)
            xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\"/>\n").arg(name, QChar(type));
        xml += "    </signal>\n";
    }
    return xml;
}

}  // namespace

QString ApplicationInterfaceXml() {
    return QStringLiteral(
               "  <interface name=\"%1\">\n"
               "    <method name=\"CreateObject\">\n"
               "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
               "    </method>\n"
               "    <method name=\"Release\">\n"
               "      <arg name=\"object\" type=\"o\" direction=\"in\"/>\n"
               "    </method>\n"
               "  </interface>\n")
        .arg(kApplicationInterface);
}

QString ObjectInterfaceXml() {
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(kObjectInterface);
    for (const AutomationMember& member : kAutomationMembers) xml += Method(member);
    xml += QStringLiteral("    <method name=\"%1\">\n").arg(kInvokeMember);
    xml += Argument("memberId", 'i', "in") + Argument("args", 'v', "in").replace("\"v\"", "\"av\"");
    xml += Argument("result", 'v', "out");
    return xml + "    </method>\n" + Signals() + "  </interface>\n";
}

}  // namespace ostrel
