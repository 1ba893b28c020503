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

}  // namespace ostrel
