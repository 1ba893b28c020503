// Where a port name leads: "COMn" through the [Ports] section of Ports.ini
// in the module directory, else /dev/ttyS<n-1>; a device path or an
// rfc2217:// URL is used as it is.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class PortMap {
public:
    // Reads <directory>/Ports.ini when it exists.
    explicit PortMap(const std::string& directory);
    // The map of the module directory: OSTREL_HOME, else the executable's.
    static PortMap forModule();
    static std::string moduleDirectory();

    // The device path or URL for a port name.
    std::string resolve(const std::string& portName) const;
    // The mapped and default ports whose device exists (URLs always count),
    // as "COMn" names in number order.
    std::vector<std::string> availablePorts() const;
    // The [Ports] entries as read: port number and target, in file order.
    const std::vector<std::pair<int, std::string>>& mapped() const { return mapped_; }

private:
    std::vector<std::pair<int, std::string>> mapped_;  // port number, target
};

// The number after the first "COM", else "Com", else "com" in a port name;
// 0 when there is none.
int PortNumberOf(const std::string& portName);

// True for texts that name a device or URL rather than a port.
bool IsDirectDevice(const std::string& portName);
bool IsRfc2217Url(const std::string& text);

}  // namespace ostrel
