#include "core/Diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace ostrel {
namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

DiagnosticSink& CurrentSink() {
    static DiagnosticSink sink;
    return sink;
}

std::string AsLine(std::string_view line) {
    std::string text(line);
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

void WriteDefault(std::string_view line) {
    if (WriteToDebugLog(line)) return;
    const std::string text = AsLine(line);
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

bool WriteToDebugLog(std::string_view line) {
    const char* path = std::getenv("OSTREL_DEBUG_LOG");
    if (!path || !*path) return false;
    std::FILE* file = std::fopen(path, "a");
    if (!file) return false;
    const std::string text = AsLine(line);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return true;
}

void DebugOutput(std::string_view line) {
    std::lock_guard lock(SinkMutex());
    // The sink runs with the mutex held, so it must not call back into this file.
    if (CurrentSink()) {
        CurrentSink()(line);
    } else {
        WriteDefault(line);
    }
}

DiagnosticSink SetDiagnosticSink(DiagnosticSink sink) {
    std::lock_guard lock(SinkMutex());
    return std::exchange(CurrentSink(), std::move(sink));
}

}  // namespace ostrel
