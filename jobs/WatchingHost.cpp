/*
 * Decorates the job's host: each command or download first opens a phase on the port, then goes to
 * the inner host, whose result or exception passes through unchanged. The order matters, since the
 * port traffic of a call then falls under its own phase.
 */
#include "jobs/WatchingHost.h"

#include <string_view>

#include "link/port/cvSerialPort.h"

namespace ostrel {
namespace {

// The phase of a named command, by the start of its name.
struct CommandPhase {
    std::string_view prefix;
    const char* phase;
};

constexpr CommandPhase kCommandPhases[] = {
    {"HWDETECT", "target variables"},
    {"ERASE", "erase"},
    {"FLASH_REMAP", "closing"},
    {"RESET", "reset"},
};

// Matches by prefix, so "ERASE" also covers longer names beginning with it. Plugin calls and names
// without a row count as "commands".
const char* PhaseOf(const RemoteCommand& c) {
    if (!c.isPluginCall()) {
        for (const CommandPhase& row : kCommandPhases)
            if (std::string_view(c.command).starts_with(row.prefix)) return row.phase;
    }
    return "commands";
}

}  // namespace

void WatchingHost::markCommand(const RemoteCommand& c) { port_.beginPhase(PhaseOf(c)); }

void WatchingHost::downloadFile(const std::string& name) {
    // The file name goes along, so each file's stream can be told apart.
    port_.beginPhase("stream", name);
    inner_.downloadFile(name);
}

void WatchingHost::downloadEeprom(const std::vector<std::string>& names) {
    port_.beginPhase("eeprom");
    inner_.downloadEeprom(names);
}

void WatchingHost::runCommand(const RemoteCommand& c) {
    markCommand(c);
    inner_.runCommand(c);
}

std::int32_t WatchingHost::runIntegerCommand(const RemoteCommand& c) {
    markCommand(c);
    return inner_.runIntegerCommand(c);
}

std::string WatchingHost::runStringCommand(const RemoteCommand& c) {
    markCommand(c);
    std::string answer = inner_.runStringCommand(c);
    // Runs after the inner call and before the caller sees the empty answer. Plugin calls are
    // excluded, even one whose command reads HWDETECT.
    if (answer.empty() && c.command == "HWDETECT" && !c.isPluginCall()) onListRead_();
    return answer;
}

void WatchingHost::runDataCommand(const RemoteCommand& c, const DataHandler& h) {
    markCommand(c);
    inner_.runDataCommand(c, h);
}

}  // namespace ostrel
