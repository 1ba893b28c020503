#include "link/steps/EepromStep.h"

#include "formats/eeprom/cvEepromParser.h"
#include "link/command/RemoteCommands.h"
#include "link/command/cvCommandChannel.h"
#include "link/steps/StepEnvironment.h"
#include "link/steps/StepReporter.h"

namespace ostrel {
namespace {

const std::uint8_t kEepromProgram = NamedCommand("EEPROM_PRG");

}  // namespace

EepromStep::EepromStep(StepEnvironment& env, std::vector<std::string> names) : env_(env), names_(std::move(names)) {}

void EepromStep::initialise() { env_.reporter.setStatus("EEPROM files download..."); }

void EepromStep::sendContents() {
    // The step is its own sink: the private base converts to cvEepromParameterSink only inside the
    // class.
    cvEepromSinkFactory factory(*this);
    const StepEnvironment& env = env_;
    cvEepromParser parser(
        names_, [&env](const std::string& name) { return ReadAll(*OpenPackageFile(env, name)); }, factory);
    parser.parseAll();
}

void EepromStep::program(const cvEepromParameter& parameter) {
    env_.channel.execute(cvCodeCommand(kEepromProgram, EepromProgramArgument(parameter)));
}

}  // namespace ostrel
