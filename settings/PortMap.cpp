/*
 * Turns port names into devices. The constructor reads Ports.ini through ReadSettingsFile() and
 * keeps the usable [Ports] entries in mapped_, in file order; resolve() looks a name up there and
 * falls back to a /dev/ttyS device, while availablePorts() merges the mapped entries with the
 * default ports and lists those that exist. A mapped number hides its default device in both, so
 * the two must be changed together. PortNumberOf() stands apart and is looser: it searches for the
 * number inside a longer text.
 */
#include "settings/PortMap.h"
#include "settings/InstallLayout.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "core/Diagnostics.h"
#include "settings/SettingsFile.h"

namespace ostrel {
namespace {

// Default devices offered when nothing maps them: the first serial ports.
constexpr int kDefaultPorts = 32;

// The number of "COMn" (any case), 0 when the text is not such a name.
int ComNumber(const std::string& name) {
    if (name.size() < 4) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        // The bound is tested before each multiplication, so the result stays at or below 1000009
        // and int cannot overflow. "COM12" gives 1, then 12; "COM3a" gives 0, and so does "COM0",
        // which callers therefore treat as no port name.
        if (name[i] < '0' || name[i] > '9' || number > 100000) return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::string DefaultDevice(int number) { return "/dev/ttyS" + std::to_string(number - 1); }

// The map is read wherever a port is opened or listed: each problem of the
// file is told once in the process.
void WarnOnce(const std::string& problem) {
    static std::mutex lock;
    static std::set<std::string> told;
    {
        std::lock_guard guard(lock);
        if (!told.insert(problem).second) return;
    }
    DebugOutput("Warning: " + problem);
}

}  // namespace

bool IsRfc2217Url(const std::string& text) { return text.rfind("rfc2217://", 0) == 0; }

bool IsDirectDevice(const std::string& portName) {
    return IsRfc2217Url(portName) || portName.find('/') != std::string::npos;
}

PortMap::PortMap(const std::string& directory) {
    IniFile ini;
    const std::string path = (std::filesystem::path(directory) / "Ports.ini").string();
    if (const SettingsFileStatus status = ReadSettingsFile(path, ini); !status.MayBeReplaced()) {
        WarnOnce(status.problem + ": the ports it maps may be missing");
        ini.ReadFile();  // what can be read still maps its ports
    }
    for (const auto& section : ini.Sections()) {
        if (section.name != "Ports") continue;
        // COM3 and COM03 give the same number and are both kept; resolve() then uses the first.
        for (const auto& [key, value] : section.values)
            if (const int number = ComNumber(key); number > 0 && !value.empty()) mapped_.emplace_back(number, value);
    }
}

std::string PortMap::moduleDirectory() { return ConfigDirectory(); }

PortMap PortMap::forModule() { return PortMap(moduleDirectory()); }

std::string PortMap::resolve(const std::string& portName) const {
    if (IsDirectDevice(portName)) return portName;
    const int number = ComNumber(portName);
    if (number == 0) return portName;
    for (const auto& [mappedNumber, target] : mapped_)
        if (mappedNumber == number) return target;
    return DefaultDevice(number);
}

std::vector<std::string> PortMap::availablePorts() const {
    std::vector<int> numbers;
    for (const auto& [number, target] : mapped_)
        if (IsRfc2217Url(target) || ::access(target.c_str(), F_OK) == 0) numbers.push_back(number);
    for (int number = 1; number <= kDefaultPorts; ++number) {
        // A mapped number is left out even when its target is missing: resolve() would lead to
        // that target and not to the default device.
        const bool isMapped =
            std::any_of(mapped_.begin(), mapped_.end(), [&](const auto& entry) { return entry.first == number; });
        if (!isMapped && ::access(DefaultDevice(number).c_str(), F_OK) == 0) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    // unique() drops neighbours alone, hence the sort before it; repeats come from several entries
    // for one number.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> names;
    for (int number : numbers) names.push_back("COM" + std::to_string(number));
    return names;
}

int PortNumberOf(const std::string& portName) {
    for (const char* prefix : {"COM", "Com", "com"}) {
        const auto at = portName.find(prefix);
        if (at == std::string::npos) continue;
        int number = 0;
        for (std::size_t i = at + 3; i < portName.size() && portName[i] >= '0' && portName[i] <= '9' && number < 100000;
             ++i)
            number = number * 10 + (portName[i] - '0');
        // The first prefix found decides, even with no digits behind it. Reading stops once the
        // number reaches 100000, so "COM1234567" gives 123456 where ComNumber() gives 0.
        return number;
    }
    return 0;
}

}  // namespace ostrel
