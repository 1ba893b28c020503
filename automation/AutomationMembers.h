// The members of the automation object, in their fixed order: member
// identifier n is row n - 1. Each row gives the D-Bus types of the
// arguments (I4 "i", BSTR "s", BOOL "b"), their names, the result type ("" when
// none), the help text and what the member does.
#pragma once

#include <QVariant>
#include <QVariantList>
#include <array>

namespace ostrel {

class AppController;

// Runs a member with arguments already checked against its signature; an
// invalid QVariant when the member has no result.
using MemberCall = QVariant (*)(AppController&, const QVariantList&);

struct AutomationMember {
    const char* name;
    const char* inSignature;
    const char* argumentNames;  // separated by blanks
    const char* outSignature;
    const char* help;
    MemberCall call;
};

extern const std::array<AutomationMember, 34> kAutomationMembers;

// The member of an identifier (1 to 34), or nullptr.
const AutomationMember* MemberById(int id);
// The member of a name, or nullptr.
const AutomationMember* MemberByName(const QString& name);

}  // namespace ostrel
