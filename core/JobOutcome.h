// Turns whatever ended a job into its result code and detail text, in the
// catch order of the job thread: most specific first.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "core/ErrorCode.h"

namespace ostrel {

// A download names a plugin failure and writes the diagnostic line of a
// verbose failure; an upload runs no plugins and writes no such line.
enum class OutcomeRules { Download, Upload };

struct JobOutcome {
    ErrorCode code = 0;
    // The new detail text; empty optional leaves the job's detail as it was.
    std::optional<std::string> detail;
    // A "FATAL EXCEPTION: ..." line for the debugger output, when one is due.
    std::optional<std::string> diagnostic;
    // A runtime failure or an early end puts the job's progress back to 0.
    bool resetsProgress = false;
    // The failure said what exactly went wrong (a path and the system's
    // reason, a boot failure): its text stays the result's detail.
    bool saysWhy = false;
};

JobOutcome OutcomeOf(std::exception_ptr error, OutcomeRules rules = OutcomeRules::Download);

}  // namespace ostrel
