/*
 * Builds the introspection XML as text. The application interface is a fixed block with its name
 * filled in. The object interface gets one method element per row of kAutomationMembers from
 * Method and Argument, then the invoke member, put together separately because Method reads one
 * type letter per argument.
 */
#include "automation/Introspection.h"

#include <QStringList>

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
    // Names and type letters are paired by position, so a row needs at least as many
    // space-separated names as its signature has letters.
    for (qsizetype i = 0; i < types.size(); ++i) xml += Argument(names[i], types[i], "in");
    if (*m.outSignature) xml += Argument("result", QChar(*m.outSignature), "out");
    // The help text lands inside a quoted attribute, so its quotes, ampersands and angle brackets
    // must be escaped.
    xml += QStringLiteral("      <annotation name=\"ostrel.Help\" value=\"%1\"/>\n").arg(QString(m.help).toHtmlEscaped());
    return xml + "    </method>\n";
}

}  // namespace

QString ApplicationInterfaceXml() {
    return QStringLiteral("  <interface name=\"%1\">\n"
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
    // Argument takes a single character as type, so "v" is written first and widened to "av"
    // afterwards.
    xml += Argument("memberId", 'i', "in") + Argument("args", 'v', "in").replace("\"v\"", "\"av\"");
    xml += Argument("result", 'v', "out");
    return xml + "    </method>\n  </interface>\n";
}

}  // namespace ostrel
