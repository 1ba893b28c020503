/*
 * Finds the device for a port number by reading Ports.ini afresh on each call, so an edit counts
 * from the next lookup. A missing file, section or key and an empty value all lead to the same
 * ttyS fallback.
 */
#include "tester/PortMap.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ostrel::tamsic {

namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // Passing both end iterators makes the lengths count too, so "COM1" does not match "COM10".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The cast matters because tolower is undefined for negative char values.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The value of `key` in section [Ports] of the file, or "" when absent.
// Section and key names are compared without regard to case, as INI files are.
std::string PortsEntry(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    bool inPorts = false;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            // For "[Ports]" this takes 5 characters from index 1. A lone "[" fails the test for
            // ']' first, so size() - 2 never wraps.
            inPorts = line.back() == ']' && SameIgnoringCase(line.substr(1, line.size() - 2), "Ports");
            continue;
        }
        const auto equals = line.find('=');
        if (inPorts && equals != std::string::npos &&
            SameIgnoringCase(Trimmed(line.substr(0, equals)), key)) {
            // The first matching key wins, and only the first '=' splits the line, so a value may
            // contain more of them.
            return Trimmed(line.substr(equals + 1));
        }
    }
    return {};
}

}  // namespace

std::string ModuleDirectory() {
    if (const char* home = std::getenv("OSTREL_HOME"); home && *home) return home;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::string DeviceOfPort(int number) {
    const std::string key = "COM" + std::to_string(number);
    std::string device = PortsEntry(std::filesystem::path(ModuleDirectory()) / "Ports.ini", key);
    if (device.empty()) device = "/dev/ttyS" + std::to_string(number - 1);
    return device;
}

}  // namespace ostrel::tamsic
