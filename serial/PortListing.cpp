#include "serial/PortListing.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "core/JsonText.h"

namespace ostrel {
namespace {

constexpr const char* kSeparator = "  ";

// The default port of /dev/ttyS<k>: COM<k+1>; 0 for any other device.
int DefaultPortOf(const std::string& path, const std::string& devRoot) {
    const std::string prefix = devRoot + "/ttyS";
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return 0;
    const std::string digits = path.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5) return 0;
    return std::stoi(digits) + 1;
}

void TakeDeviceFacts(PortEntry& entry, const SerialDevice& device) {
    entry.driver = device.driver;
    entry.usb = device.usb;
    entry.aliases = device.aliases;
}

PortEntry MappedEntry(int number, const std::string& target) {
    PortEntry entry{"COM" + std::to_string(number), target, {}, true, IsRfc2217Url(target), {}, {}, {}};
    if (entry.network) return entry;
    entry.device = LinkTarget(target);
    entry.exists = !entry.device.empty() && ::access(entry.device.c_str(), F_OK) == 0;
    return entry;
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

std::string JsonArray(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const std::string& item : items) quoted.push_back(JsonQuoted(item));
    return "[" + Join(quoted, ",") + "]";
}

std::string UsbJson(const std::optional<UsbIdentity>& usb) {
    if (!usb) return "null";
    return JsonObject()
        .Text("vid", usb->vid)
        .Text("pid", usb->pid)
        .Text("manufacturer", usb->manufacturer)
        .Text("product", usb->product)
        .Text("serial", usb->serial)
        .Done();
}

bool IsLink(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_symlink(path, error);
}

// Where the target leads, as the text line says it.
std::string WhereItLeads(const PortEntry& entry) {
    if (entry.network) return "network port";
    if (entry.device.empty()) return IsLink(entry.target) ? "points nowhere" : "not there";
    const std::string arrow = entry.device != entry.target ? "-> " + entry.device : "";
    return entry.exists ? arrow : Join({arrow, "not there"}, kSeparator);
}

}  // namespace

std::vector<PortEntry> ListPorts(const PortMap& map, const DeviceRoots& roots) {
    std::vector<SerialDevice> devices = FindSerialDevices(roots);
    std::vector<bool> claimed(devices.size(), false);
    auto claim = [&](PortEntry& entry) {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (entry.device.empty() || LinkTarget(devices[i].path) != entry.device) continue;
            TakeDeviceFacts(entry, devices[i]);
            claimed[i] = true;
        }
    };

    std::vector<std::pair<int, std::string>> mapped = map.mapped();
    std::stable_sort(mapped.begin(), mapped.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PortEntry> entries;
    for (const auto& [number, target] : mapped) {
        if (!entries.empty() && entries.back().port == "COM" + std::to_string(number)) continue;
        entries.push_back(MappedEntry(number, target));
        claim(entries.back());
    }
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (claimed[i]) continue;
        PortEntry entry{{}, devices[i].path, LinkTarget(devices[i].path), true, false, {}, {}, {}};
        TakeDeviceFacts(entry, devices[i]);
        const int number = DefaultPortOf(devices[i].path, roots.dev);
        const bool numberMapped =
            std::any_of(mapped.begin(), mapped.end(), [&](const auto& m) { return m.first == number; });
        if (number > 0 && !numberMapped) entry.port = "COM" + std::to_string(number);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string PortDescription(const PortEntry& entry) {
    if (entry.usb) return Join({entry.usb->product, entry.usb->serial}, " ");
    return entry.driver;
}

std::string PortLabel(const PortEntry& entry) {
    return Join({entry.port, entry.device.empty() ? entry.target : entry.device, PortDescription(entry)}, kSeparator);
}

std::string StablePath(const PortEntry& entry) {
    for (const std::string& alias : entry.aliases)
        if (alias.find("/serial/by-id/") != std::string::npos) return alias;
    return entry.device.empty() ? entry.target : entry.device;
}

std::string PortListLine(const PortEntry& entry) {
    std::string usb;
    if (entry.usb)
        usb = Join({entry.usb->vid + ":" + entry.usb->pid, entry.usb->manufacturer, entry.usb->product,
                    entry.usb->serial.empty() ? "" : "serial " + entry.usb->serial},
                   " ");
    const std::string aliases = entry.aliases.empty() ? "" : "aliases " + Join(entry.aliases, " ");
    return Join({entry.port.empty() ? "-" : entry.port, entry.target, WhereItLeads(entry), entry.driver, usb, aliases},
                kSeparator);
}

std::string PortListJson(const PortEntry& entry) {
    return JsonObject()
        .Text("event", "port")
        .Text("port", entry.port)
        .Text("target", entry.target)
        .Text("device", entry.device)
        .Bool("exists", entry.exists)
        .Text("kind", entry.network ? "rfc2217" : "tty")
        .Text("driver", entry.driver)
        .Raw("usb", UsbJson(entry.usb))
        .Raw("aliases", JsonArray(entry.aliases))
        .Done();
}

int PrintPortList(std::ostream& out, const std::string& moduleDir, bool json) {
    const std::vector<PortEntry> entries = ListPorts(PortMap(moduleDir), DeviceRoots::fromEnvironment());
    for (const PortEntry& entry : entries) out << (json ? PortListJson(entry) : PortListLine(entry)) << '\n';
    if (entries.empty() && !json) out << "no serial ports found\n";
    return 0;
}

}  // namespace ostrel
