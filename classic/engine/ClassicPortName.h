// Port names of the form "COM" + number, as the window, the console and the
// remote-control service write them.
#pragma once

#include <optional>
#include <string>

namespace ostrel::classic {

// The number of a port named "COM", "Com" or "com" followed by decimal
// digits; nullopt for anything else.
std::optional<int> PortNumberOf(const std::string& name);
// "COM" + the number.
std::string PortNameOf(int port);

}  // namespace ostrel::classic
