// ostrel-sim: simulated modules on RFC 2217 ports of 127.0.0.1.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ostrel/Version.h"
#include "sim/core/EventLoop.h"
#include "sim/core/Module.h"
#include "sim/core/Options.h"

using namespace ostrel::sim;

namespace {

// A module that fails to write is reported and the loop goes on, so the others still get their
// files.
void writeOutputs(const SimOptions& options, const std::vector<std::unique_ptr<Module>>& modules) {
    if (options.outputDirectory.empty()) return;
    for (const auto& module : modules) {
        std::string error;
        if (!module->writeFiles(options.outputDirectory, error)) {
            std::fprintf(stderr, "ostrel-sim: %s\n", error.c_str());
        }
    }
}

}  // namespace

// Exits with 2 for bad options, 1 when a module cannot listen, and 0 otherwise.
int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "ostrel-sim: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("ostrel-sim %s\n", ostrel::version::productVersion);
        return 0;
    }

    // The clock is chosen before the first module is constructed, so none starts under the other
    // one.
    if (options.steppedClock) SimClock::useSteps();
    std::vector<std::unique_ptr<Module>> modules;
    for (const auto& config : options.modules) {
        modules.push_back(std::make_unique<Module>(config, options.seed, options.trace));
        // One failure ends the program, even if earlier modules are already listening.
        if (!modules.back()->listen(error)) {
            std::fprintf(stderr, "ostrel-sim: module %d: %s\n", config.index, error.c_str());
            return 1;
        }
    }
    EventLoop loop(modules);
    for (const auto& module : modules) {
        std::printf("ostrel-sim: module %d listening on rfc2217://127.0.0.1:%u\n", module->config().index,
                    static_cast<unsigned>(module->port()));
    }
    // A piped stdout is normally buffered in full; without the flush, a program waiting for these
    // lines might not see them while the loop runs.
    std::fflush(stdout);

    // The callback holds references to options and modules, which both outlive run(). The outputs
    // are written once more after it returns.
    loop.run([&] { writeOutputs(options, modules); });
    writeOutputs(options, modules);
    return 0;
}
