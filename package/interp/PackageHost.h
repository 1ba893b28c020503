// Everything a running package asks of the job around it: download steps,
// remote commands, status and messages. The download thread implements it;
// tests use recording fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/interp/BinaryHeaderInfo.h"

namespace ostrel {

// A remote command as the package builds it: a named command (the link
// looks the name up in its command table; an unknown name is code -1), or
// a function of a target plugin.
struct RemoteCommand {
    std::string message;   // shown while the command runs; may be empty
    std::string command;   // command name, or the plugin name of a plugin call
    std::string function;  // plugin function name; empty for a named command
    std::vector<std::uint8_t> arguments;

    bool isPluginCall() const { return !function.empty(); }
    bool operator==(const RemoteCommand&) const = default;
};

using DataHandler = std::function<void(const std::uint8_t* data, std::size_t size)>;

class PackageHost {
public:
    virtual ~PackageHost() = default;

    // The file step of a "file:" statement for this name, run at once.
    virtual void downloadFile(const std::string& name) = 0;
    // The EEPROM step for these parameter files, run at once.
    virtual void downloadEeprom(const std::vector<std::string>& names) = 0;

    // Runs a remote command once, with no result, an integer or a string.
    virtual void runCommand(const RemoteCommand& command) = 0;
    virtual std::int32_t runIntegerCommand(const RemoteCommand& command) = 0;
    virtual std::string runStringCommand(const RemoteCommand& command) = 0;
    // Runs a command whose reply data frames go to `onData` as they arrive.
    virtual void runDataCommand(const RemoteCommand& command, const DataHandler& onData) = 0;

    // While set, file names resolve against the working directory rather
    // than the package archive.
    virtual void setDownloadingOtherFiles(bool active) = 0;

    virtual void showStatus(const std::string& text) = 0;
    // Appends to the job's runtime message queue read by automation clients.
    virtual void postRuntimeMessage(const std::string& text) = 0;
    virtual void sleepMilliseconds(std::int32_t milliseconds) = 0;

    // The header of a binary file named as a "file:" statement names it.
    virtual BinaryHeaderInfo readBinaryHeader(const std::string& name) = 0;

    // Called between loop iterations; raises cvStopException once the job
    // has been asked to stop.
    virtual void checkStop() {}
};

}  // namespace ostrel
