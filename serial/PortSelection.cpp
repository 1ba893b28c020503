/*
 * Splits a port list at commas, sorts each piece into URL, port name, path or pattern, and expands
 * the patterns on the spot. The finished list then goes through a second pass, which resolves each
 * entry to what it leads to and refuses two that meet there. Errors come back as text in the
 * result, with no ports beside them.
 */
#include "serial/PortSelection.h"

#include <glob.h>

#include <map>

#include "serial/PortDiscovery.h"

namespace ostrel {
namespace {

bool IsPattern(const std::string& piece) { return piece.find_first_of("*?[") != std::string::npos; }

// Case matters: "com3" is no port name. The length test refuses a bare "COM", which the digit
// search alone would let through.
bool IsPortName(const std::string& piece) {
    return piece.size() > 3 && piece.rfind("COM", 0) == 0 &&
           piece.find_first_not_of("0123456789", 3) == std::string::npos && PortNumberOf(piece) > 0;
}

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The paths a pattern matches that lead to something: a stale link of an
// adapter that was pulled out is no device.
std::vector<std::string> Matches(const std::string& pattern) {
    glob_t found{};
    std::vector<std::string> paths;
    // With no flags glob sorts its matches, which gives the order within one pattern. A failed
    // glob leaves the list empty, and the caller reports that.
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0)
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            if (!LinkTarget(found.gl_pathv[i]).empty()) paths.emplace_back(found.gl_pathv[i]);
    ::globfree(&found);
    return paths;
}

// Two pieces are the same port when they lead to the same device.
std::string Identity(const std::string& port, const PortMap& map) {
    const std::string target = map.resolve(port);
    // URLs are compared as text, so two spellings of one server count as two ports.
    if (IsRfc2217Url(target)) return target;
    const std::string device = LinkTarget(target);
    // A path that leads nowhere now is compared by its own text.
    return device.empty() ? target : device;
}

}  // namespace

PortSelection ExpandPortList(const std::string& list, const PortMap& map, bool withPortCount) {
    if (withPortCount)
        return {{}, "-Ports and -C cannot be given together: -C counts COM1 to COMN, -Ports names the ports"};
    PortSelection selection;
    std::size_t begin = 0;
    // The "<=" admits one empty last piece, which is skipped: "COM1," has size 5, so begin goes 0,
    // 5, 6 and the loop ends.
    while (begin <= list.size()) {
        std::size_t end = list.find(',', begin);
        if (end == std::string::npos) end = list.size();
        const std::string piece = Trimmed(list.substr(begin, end - begin));
        begin = end + 1;
        if (piece.empty()) continue;
        if (IsRfc2217Url(piece) || IsPortName(piece) || (piece.find('/') != std::string::npos && !IsPattern(piece))) {
            selection.ports.push_back(piece);
        } else if (piece.find('/') != std::string::npos) {
            const std::vector<std::string> matches = Matches(piece);
            if (matches.empty()) return {{}, "-Ports: the pattern " + piece + " matches no device"};
            selection.ports.insert(selection.ports.end(), matches.begin(), matches.end());
        } else {
            return {{},
                    "-Ports: " + piece +
                        " is not a port: name COMn, a device path, an rfc2217://host:port URL "
                        "or a pattern over device paths"};
        }
    }
    if (selection.ports.empty()) return {{}, "-Ports names no port"};
    std::map<std::string, std::string> seen;  // identity -> the piece that named it first
    for (const std::string& port : selection.ports) {
        // emplace keeps an existing entry, so `at` then shows the piece that named the device
        // first.
        const auto [at, isNew] = seen.emplace(Identity(port, map), port);
        if (isNew) continue;
        if (at->second == port) return {{}, "-Ports names " + port + " twice"};
        return {{}, "-Ports: " + at->second + " and " + port + " are the same port (" + at->first + ")"};
    }
    return selection;
}

std::vector<std::string> CountedPorts(int count) {
    std::vector<std::string> names;
    for (int port = 1; port <= count; ++port) names.push_back("COM" + std::to_string(port));
    return names;
}

std::string RunPortsLine(const std::vector<std::string>& ports) {
    std::string text = "Ports of this run: ";
    for (std::size_t i = 0; i < ports.size(); ++i) text += (i == 0 ? "" : ", ") + ports[i];
    return text;
}

}  // namespace ostrel
