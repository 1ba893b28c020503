// The one place where diagnostic lines go: stderr, or the file named by
// OSTREL_DEBUG_LOG. Safe to call from any thread; one line per call.
#pragma once

#include <functional>
#include <string_view>

namespace ostrel {

void DebugOutput(std::string_view line);

// Replaces where lines go (tests capture them); an empty function restores
// the default. Returns the previous sink.
using DiagnosticSink = std::function<void(std::string_view)>;
DiagnosticSink SetDiagnosticSink(DiagnosticSink sink);

// Appends one line to the file named by OSTREL_DEBUG_LOG; false when the
// variable is not set or the file cannot be written. A sink that calls only
// this keeps the diagnostics off the terminal.
bool WriteToDebugLog(std::string_view line);

}  // namespace ostrel
