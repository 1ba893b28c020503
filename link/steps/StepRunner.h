// Runs the steps and command statements of a package and turns their
// failures into what ends the job: the detail text says what went wrong
// (a time-out, bad data from the target, a full medium...), and the failure
// goes on as a runtime failure or an exit that carries the same code.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/steps/DownloadStep.h"

namespace ostrel {

class StepReporter;

using StepMaker = std::function<std::unique_ptr<DownloadStep>()>;

// Makes the step, runs it and destroys it (before any failure goes on).
// File failures (cvIOException) pass unchanged.
void RunStep(StepReporter& reporter, const StepMaker& make);

// Shows the statement's message as the status and runs the command; its
// failures are translated as a step's, except that a file failure becomes
// an exit.
void RunCommandStatement(StepReporter& reporter, const std::string& message, const std::function<void()>& command);

// Rethrows the exception in flight, translated. Call only from a catch block.
[[noreturn]] void RethrowTranslated(StepReporter& reporter, bool keepFileFailures);

}  // namespace ostrel
