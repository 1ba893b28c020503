// Programs the parameters of EEPROM parameter files: the parser reads the
// files in order and hands every finished parameter to this step, which
// writes it with the EEPROM_PRG remote command.
#pragma once

#include <string>
#include <vector>

#include "formats/eeprom/cvEepromParameterSink.h"
#include "link/steps/DownloadStep.h"

namespace ostrel {

class EepromStep : public DownloadStep, private cvEepromParameterSink {
public:
    EepromStep(StepEnvironment& env, std::vector<std::string> names);

protected:
    void initialise() override;
    void sendContents() override;
    void complete() override {}

private:
    void program(const cvEepromParameter& parameter) override;

    StepEnvironment& env_;
    std::vector<std::string> names_;
};

}  // namespace ostrel
