// Picks the backend for a device: an rfc2217:// URL gets the network
// client, anything else is a tty device path. Port names ("COMn") are
// resolved to devices by the port map first.
#pragma once

#include <memory>
#include <string>

#include "serial/SerialLine.h"

namespace ostrel {

// A closed line for the device; open() reaches it.
std::unique_ptr<SerialLine> MakeSerialLine(const std::string& device);

}  // namespace ostrel
