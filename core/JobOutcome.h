// Turns whatever ended a job into its result code and detail text, in the
// catch order of the job thread: most specific first.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "core/ErrorCode.h"

namespace ostrel {

struct JobOutcome {
    ErrorCode code = 0;
    // The new detail text; empty optional leaves the job's detail as it was.
    std::optional<std::string> detail;
    // A "FATAL EXCEPTION: ..." line for the debugger output, when one is due.
    std::optional<std::string> diagnostic;
};

JobOutcome OutcomeOf(std::exception_ptr error);

}  // namespace ostrel
