// The ports a multi-port run names ("-Ports"): a comma-separated list of
// COMn names, device paths, rfc2217:// URLs and shell-style patterns over
// device paths. Patterns are expanded once, here; a pattern that matches
// nothing, a piece that names no port, or two pieces that lead to the same
// device refuse the whole list.
#pragma once

#include <string>
#include <vector>

#include "settings/PortMap.h"

namespace ostrel {

struct PortSelection {
    std::vector<std::string> ports;  // in the order given, each pattern's matches sorted
    std::string error;               // one sentence; empty when the list is good
};

// `withPortCount`: "-C" was given too, which counts its ports instead.
PortSelection ExpandPortList(const std::string& list, const PortMap& map, bool withPortCount = false);

// The ports of "-C N": COM1 to COMN.
std::vector<std::string> CountedPorts(int count);

// "Ports of this run: COM1, /dev/ttyUSB0, rfc2217://host:4001".
std::string RunPortsLine(const std::vector<std::string>& ports);

}  // namespace ostrel
