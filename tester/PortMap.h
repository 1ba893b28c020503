// Which device a port number stands for. "COM<n>" is looked up in the port
// map Ports.ini of the program's directory (or $OSTREL_HOME): section
// [Ports], keys COM1, COM2..., each a device path or rfc2217://host:port.
// Without an entry COM<n> is /dev/ttyS<n-1>.
#pragma once

#include <string>

namespace ostrel::tamsic {

// The folder that holds Ports.ini: $OSTREL_HOME, else the executable's.
std::string ModuleDirectory();

// The device path or rfc2217:// URL of port number `number`.
std::string DeviceOfPort(int number);

}  // namespace ostrel::tamsic
