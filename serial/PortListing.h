// What "--list-ports" prints: every port that Ports.ini maps, with where it
// leads and whether that is there now, and every serial device found, with
// what sysfs says of it and the port that maps to it. Nothing is opened.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "serial/PortDiscovery.h"
#include "settings/PortMap.h"

namespace ostrel {

struct PortEntry {
    std::string port;     // "COM3"; empty for a device that no port maps
    std::string target;   // what the port names: a path, a link or a URL
    std::string device;   // where a path leads now; empty for a URL or a path that leads nowhere
    bool exists = false;  // a URL counts as there: it is not reached to find out
    bool network = false;
    std::string driver;
    std::optional<UsbIdentity> usb;
    std::vector<std::string> aliases;
};

// The mapped ports in number order, then the devices that none maps. A ttyS
// device without an entry is listed under its default port.
std::vector<PortEntry> ListPorts(const PortMap& map, const DeviceRoots& roots);

// One line of the text listing, and the JSON Lines object of the same port.
std::string PortListLine(const PortEntry& entry);
std::string PortListJson(const PortEntry& entry);
// What a port list shows after the port and its device: the product and
// serial number of a USB device, else its driver.
std::string PortDescription(const PortEntry& entry);
// How a window's port list shows the entry: "COM3  /dev/ttyUSB0  FT232R
// USB UART A1B2C3", or the device and its description when no port maps it.
std::string PortLabel(const PortEntry& entry);
// The path a window should use for the entry: its first by-id alias (which
// stays the same whichever socket the adapter is plugged into), else the
// device, else the target.
std::string StablePath(const PortEntry& entry);

// The listing of the module directory's Ports.ini and the machine (or the
// roots the environment names): text or JSON Lines. Returns the exit status.
int PrintPortList(std::ostream& out, const std::string& moduleDir, bool json);

}  // namespace ostrel
