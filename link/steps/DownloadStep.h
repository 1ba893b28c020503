// One line of a download as the user sees it: a step announces itself and
// tells the RAM downloader what is coming, sends its contents and closes
// the transfer. Steps are made for one statement, run once and destroyed.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ostrel {

struct StepEnvironment;

class DownloadStep {
public:
    virtual ~DownloadStep() = default;

    void run() {
        initialise();
        sendContents();
        complete();
    }

protected:
    virtual void initialise() = 0;
    virtual void sendContents() = 0;
    virtual void complete() = 0;
};

// The step of a "file:" statement; its kind follows the name's extension
// ("bin", "qpb", "cus", "plg", "e2p", in any case). Any other extension
// raises cvIOException "Unknown file type <name>".
std::unique_ptr<DownloadStep> CreateFileStep(StepEnvironment& env, const std::string& name);

// The step of an "eeprom:" statement.
std::unique_ptr<DownloadStep> CreateEepromStep(StepEnvironment& env, std::vector<std::string> names);

}  // namespace ostrel
