// The introspection data of the two interfaces, made from the member table.
// automation/introspection/ostrel.xml holds the same data for clients; a
// test keeps the two equal.
#pragma once

#include <QString>

namespace ostrel {

QString ApplicationInterfaceXml();
QString ObjectInterfaceXml();

}  // namespace ostrel
