/*
 * Carries out what a package asks for by passing it to the job session's command channel, reporter
 * and link. The four command runners share one path: show the command's message if it has one,
 * turn the command into its wire form, then execute it with the call that fits the expected
 * answer. The session is borrowed, so it must outlive the host.
 */
#include "engine/jobs/CommandHost.h"

#include <memory>

#include "engine/base/Exceptions.h"
#include "engine/jobs/JobPause.h"
#include "engine/jobs/StatusReporter.h"
#include "engine/options/JobContext.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/cvTargetLink.h"
#include "package/bridge/BinaryFileHeaders.h"
#include "package/interp/DefaultPackage.h"

namespace ostrel {
namespace {

// A plugin call keeps its names; another command must map to a code, and a negative one is refused
// before anything is sent.
std::unique_ptr<cvRemoteCommand> WireCommand(const RemoteCommand& command) {
    if (command.isPluginCall())
        return std::make_unique<cvPluginCall>(command.command, command.function, command.arguments);
    const int code = CommandCode(command.command);
    if (code < 0) throw cvCommandInvalidArgException();
    return std::make_unique<cvCodeCommand>(static_cast<std::uint8_t>(code), command.arguments);
}

}  // namespace

void CommandHost::downloadFile(const std::string& name) {
    throw cvIOException("No download step for \"" + name + "\" in this build");
}

void CommandHost::downloadEeprom(const std::vector<std::string>& names) {
    throw cvIOException("No EEPROM step for \"" + (names.empty() ? "" : names.front()) + "\" in this build");
}

void CommandHost::runCommand(const RemoteCommand& command) {
    if (!command.message.empty()) showStatus(command.message);
    // The temporary wire command lives until the full expression ends, so it lasts throughout
    // execute.
    session_.commands.execute(*WireCommand(command));
}

std::int32_t CommandHost::runIntegerCommand(const RemoteCommand& command) {
    if (!command.message.empty()) showStatus(command.message);
    return static_cast<std::int32_t>(session_.commands.executeForInt(*WireCommand(command)));
}

std::string CommandHost::runStringCommand(const RemoteCommand& command) {
    if (!command.message.empty()) showStatus(command.message);
    return session_.commands.executeForString(*WireCommand(command));
}

void CommandHost::runDataCommand(const RemoteCommand& command, const DataHandler& onData) {
    if (!command.message.empty()) showStatus(command.message);
    // The handler refers to onData, so it may run only while this call is active.
    session_.commands.executeWithHandler(*WireCommand(command), [&](const std::uint8_t* data, int length) {
        onData(data, static_cast<std::size_t>(length));
    });
}

void CommandHost::showStatus(const std::string& text) { session_.reporter.SetStatus(text); }

void CommandHost::postRuntimeMessage(const std::string& text) { session_.reporter.PushMessage(text); }

void CommandHost::sleepMilliseconds(std::int32_t milliseconds) { PauseJob(session_.link, milliseconds); }

BinaryHeaderInfo CommandHost::readBinaryHeader(const std::string& name) {
    return BinaryFileHeaders().read(JoinPath(session_.job.workingDir, name));
}

void CommandHost::checkStop() {
    // cvStopException lies outside the cvRuntimeException branch, so handlers for operational
    // failures do not catch the stop.
    if (session_.link.stopRequested() || session_.reporter.StopRequested()) throw cvStopException();
}

}  // namespace ostrel
