// The job's side of a running package: what the interpreter asks of the
// job (file and EEPROM steps, remote commands, status texts, runtime
// messages, pauses, file headers) carried out over the job's link and
// command channel. The download thread makes one per job and hands it to
// the package runner; it keeps the plugins loaded in the job.
//
//   cvJobHost host(link, channel, reporter, job, variables);
//   cvPackageRunner(text, variables, &host, &prompts).run();
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "link/steps/StepEnvironment.h"
#include "package/interp/PackageHost.h"

namespace ostrel {

class cvJobHost final : public PackageHost {
public:
    cvJobHost(cvTargetLink& link, cvCommandChannel& channel, StepReporter& reporter, const JobContext& job,
              cvParameterSet& variables, StreamTimeouts streamTimeouts = {});

    void downloadFile(const std::string& name) override;
    void downloadEeprom(const std::vector<std::string>& names) override;

    void runCommand(const RemoteCommand& command) override;
    std::int32_t runIntegerCommand(const RemoteCommand& command) override;
    std::string runStringCommand(const RemoteCommand& command) override;
    void runDataCommand(const RemoteCommand& command, const DataHandler& onData) override;

    void setDownloadingOtherFiles(bool active) override;
    void showStatus(const std::string& text) override;
    void postRuntimeMessage(const std::string& text) override;
    // Sleeps in short slices so that a stop of the link ends the pause.
    void sleepMilliseconds(std::int32_t milliseconds) override;
    BinaryHeaderInfo readBinaryHeader(const std::string& name) override;
    void checkStop() override;

    const std::set<std::uint32_t>& loadedPlugins() const { return env_.loadedPlugins; }

private:
    StepEnvironment env_;
};

}  // namespace ostrel
