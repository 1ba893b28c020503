// Sends a download plugin to the RAM downloader: INIT with the plugin's
// value and the whole file streamed, header included, unless the job has
// loaded that plugin already; then the empty closing frame in every case.
#pragma once

#include <string>

#include "link/command/PluginHeader.h"
#include "link/steps/DownloadStep.h"

namespace ostrel {

class PluginStep : public DownloadStep {
public:
    PluginStep(StepEnvironment& env, std::string name);

protected:
    void initialise() override;
    void sendContents() override;
    void complete() override;

private:
    void load();

    StepEnvironment& env_;
    std::string name_;
    std::string image_;
    PluginHeader header_;
};

}  // namespace ostrel
