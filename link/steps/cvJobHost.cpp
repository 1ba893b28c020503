#include "link/steps/cvJobHost.h"

#include "package/bridge/BinaryFileHeaders.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "core/Exceptions.h"
#include "link/command/RemoteCommands.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/cvTargetLink.h"
#include "link/steps/StepReporter.h"
#include "link/steps/StepRunner.h"
#include "package/binary/BinaryFile.h"

namespace ostrel {
namespace {

constexpr std::int32_t kSleepSliceMs = 50;

// A named command (an unknown name is code -1, sent as 0xFF for the target
// to refuse) or a call of a plugin function.
std::unique_ptr<cvRemoteCommand> MakeCommand(const RemoteCommand& command) {
    if (command.isPluginCall())
        return std::make_unique<cvPluginCall>(command.command, command.function, command.arguments);
    return std::make_unique<cvCodeCommand>(static_cast<std::uint8_t>(CommandCode(command.command)), command.arguments);
}

}  // namespace

// The initialiser is positional, so its order must follow that of StepEnvironment.
cvJobHost::cvJobHost(cvTargetLink& link, cvCommandChannel& channel, StepReporter& reporter, const JobContext& job,
                     cvParameterSet& variables, StreamTimeouts streamTimeouts)
    : env_{link, channel, reporter, job, variables, false, {}, streamTimeouts} {}

// The step is built inside the callback, so an error in CreateFileStep arises within RunStep and
// not before it.
void cvJobHost::downloadFile(const std::string& name) {
    RunStep(env_.reporter, [&] { return CreateFileStep(env_, name); });
}

void cvJobHost::downloadEeprom(const std::vector<std::string>& names) {
    RunStep(env_.reporter, [&] { return CreateEepromStep(env_, names); });
}

void cvJobHost::runCommand(const RemoteCommand& command) {
    RunCommandStatement(env_.reporter, command.message, [&] { env_.channel.execute(*MakeCommand(command)); });
}

std::int32_t cvJobHost::runIntegerCommand(const RemoteCommand& command) {
    std::uint32_t value = 0;
    RunCommandStatement(env_.reporter, command.message,
                        [&] { value = env_.channel.executeForInt(*MakeCommand(command)); });
    // The 32-bit answer is taken over as signed: 0xFFFFFFFF comes back as -1.
    return static_cast<std::int32_t>(value);
}

std::string cvJobHost::runStringCommand(const RemoteCommand& command) {
    std::string text;
    RunCommandStatement(env_.reporter, command.message,
                        [&] { text = env_.channel.executeForString(*MakeCommand(command)); });
    return text;
}

void cvJobHost::runDataCommand(const RemoteCommand& command, const DataHandler& onData) {
    RunCommandStatement(env_.reporter, command.message, [&] {
        // onData is captured by reference, so this handler must not be kept beyond the call.
        env_.channel.executeWithHandler(*MakeCommand(command), [&onData](const std::uint8_t* data, int length) {
            onData(data, static_cast<std::size_t>(length));
        });
    });
}

void cvJobHost::setDownloadingOtherFiles(bool active) { env_.downloadingOtherFiles = active; }

void cvJobHost::showStatus(const std::string& text) { env_.reporter.setStatus(text); }

void cvJobHost::postRuntimeMessage(const std::string& text) { env_.reporter.pushMessage(text); }

void cvJobHost::sleepMilliseconds(std::int32_t milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        // The stop check comes before the time check, so even a zero or negative pause notices a
        // stop.
        checkStop();
        // The cast drops fractions of a millisecond, so a pause may end just under 1 ms early. A
        // pause of 120 ms sleeps 50, 50 and then the rest, at most 20.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(kSleepSliceMs)));
    }
}

BinaryHeaderInfo cvJobHost::readBinaryHeader(const std::string& name) {
    return HeaderInfoOf(BinaryFile(ContainerOf(env_, name), name));
}

void cvJobHost::checkStop() {
    if (env_.link.stopRequested()) throw cvStopException();
}

}  // namespace ostrel
