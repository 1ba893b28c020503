/*
 * Reads the whole plugin into memory, then sends it unless its identifier is already in the
 * environment's set, which outlives the step.
 */
#include "link/steps/PluginStep.h"

#include "core/Exceptions.h"
#include "link/command/RemoteCommands.h"
#include "link/command/cvCommandChannel.h"
#include "link/command/cvStreamSender.h"
#include "link/steps/InitBlocks.h"
#include "link/steps/StepEnvironment.h"
#include "link/steps/StepReporter.h"

namespace ostrel {
PluginStep::PluginStep(StepEnvironment& env, std::string name) : env_(env), name_(std::move(name)) {}

void PluginStep::initialise() {
    image_ = ReadAll(*OpenPackageFile(env_, name_));
    // The header must be parsed before the status text, sendContents() and load() can use its
    // fields.
    header_ = ReadPluginHeader(reinterpret_cast<const std::uint8_t*>(image_.data()), image_.size());
    env_.reporter.setStatus("Sending download plugin feature " + header_.name);
}

void PluginStep::sendContents() {
    if (env_.loadedPlugins.count(header_.identifier) == 0) load();
}

// INIT is sent here and not in initialise(), so a plugin that is already loaded announces no
// stream.
void PluginStep::load() {
    env_.channel.execute(cvCodeCommand(kInitCommand, PluginInitBlock(header_.value)));
    MemoryByteSource source(reinterpret_cast<const std::uint8_t*>(image_.data()), image_.size());
    try {
        cvStreamSender(env_.link, source, env_.streamTimeouts).send();
    } catch (const cvMediaException&) {
        throw cvLibraryInitException();
    }
    // Recorded after the stream has succeeded; a failed send leaves the identifier out of the set.
    env_.loadedPlugins.insert(header_.identifier);
}

void PluginStep::complete() { env_.channel.sendRawAndReceive(nullptr, 0); }

}  // namespace ostrel
