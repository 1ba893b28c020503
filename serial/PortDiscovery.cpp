#include "serial/PortDiscovery.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ostrel {
namespace fs = std::filesystem;
namespace {

// The first line of a sysfs attribute, without its line end.
std::string Attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

bool IsUnder(const fs::path& path, const fs::path& root) {
    const auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

// The USB device above a tty's device: the nearest directory with idVendor.
std::optional<UsbIdentity> UsbAbove(fs::path device, const fs::path& sysRoot) {
    for (; IsUnder(device, sysRoot) && device != sysRoot; device = device.parent_path()) {
        if (!fs::exists(device / "idVendor")) continue;
        return UsbIdentity{Attribute(device / "idVendor"), Attribute(device / "idProduct"),
                           Attribute(device / "manufacturer"), Attribute(device / "product"),
                           Attribute(device / "serial")};
    }
    return std::nullopt;
}

// A ttyS port is real when the kernel found a UART behind it.
bool IsRealHardware(const std::string& name, const fs::path& classEntry, const std::optional<UsbIdentity>& usb) {
    if (name.rfind("ttyS", 0) == 0) {
        const std::string type = Attribute(classEntry / "type");
        return !type.empty() && type != "0";
    }
    return usb.has_value() || name.rfind("ttyACM", 0) == 0 || name.rfind("ttyUSB", 0) == 0;
}

// link -> the device it leads to, for every link in the alias folders.
std::vector<std::pair<std::string, std::string>> AliasLinks(const fs::path& devRoot) {
    std::vector<std::pair<std::string, std::string>> links;
    for (const char* folder : {"serial/by-id", "serial/by-path"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(devRoot / folder, error)) {
            const std::string target = LinkTarget(entry.path().string());
            if (!target.empty()) links.emplace_back(entry.path().string(), target);
        }
    }
    std::sort(links.begin(), links.end());
    return links;
}

}  // namespace

DeviceRoots DeviceRoots::fromEnvironment() {
    DeviceRoots roots;
    if (const char* sys = std::getenv("OSTREL_SYSFS_ROOT"); sys && *sys) roots.sys = sys;
    if (const char* dev = std::getenv("OSTREL_DEV_ROOT"); dev && *dev) roots.dev = dev;
    return roots;
}

std::string LinkTarget(const std::string& path) {
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    return error ? std::string() : target.string();
}

std::vector<SerialDevice> FindSerialDevices(const DeviceRoots& roots) {
    std::error_code error;
    const fs::path sysRoot = fs::canonical(roots.sys, error);
    if (error) return {};
    const auto links = AliasLinks(roots.dev);
    std::vector<SerialDevice> devices;
    for (const auto& entry : fs::directory_iterator(sysRoot / "class/tty", error)) {
        const std::string name = entry.path().filename().string();
        std::error_code noDevice;
        const fs::path device = fs::canonical(entry.path() / "device", noDevice);
        if (noDevice) continue;  // virtual terminals and pseudo-terminals have none
        const auto usb = UsbAbove(device, sysRoot);
        if (!IsRealHardware(name, entry.path(), usb)) continue;
        SerialDevice found{(fs::path(roots.dev) / name).string(), {}, usb, {}};
        const fs::path driver = fs::canonical(device / "driver", noDevice);
        if (!noDevice) found.driver = driver.filename().string();
        const std::string target = LinkTarget(found.path);
        for (const auto& [link, leadsTo] : links)
            if (!target.empty() && leadsTo == target) found.aliases.push_back(link);
        devices.push_back(std::move(found));
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
    return devices;
}

}  // namespace ostrel
