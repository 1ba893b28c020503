/*
 * Finds the trace tool by walking the numeric entries of a /proc-like directory and comparing base
 * names in lower case.
 */
#include "jobs/Vigil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace ostrel {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool IsVigilExecutable(const std::string& path) {
    // Without a slash, find_last_of gives npos, and adding 1 wraps to 0, so the whole name is
    // kept.
    const std::string base = Lower(path.substr(path.find_last_of('/') + 1));
    return base == "tobrin" || base == "tobrin.exe";
}

bool VigilRunning(const std::string& procDirectory) {
    namespace fs = std::filesystem;
    std::error_code error;
    // With the error code, a directory that cannot be opened yields an empty loop and the answer
    // false instead of an exception.
    for (const auto& entry : fs::directory_iterator(procDirectory, error)) {
        const std::string name = entry.path().filename().string();
        // Processes appear as directories named by their number; other entries are skipped.
        if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        // The executable when it can be read, else the process's short name.
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && IsVigilExecutable(exe.string())) return true;
        std::ifstream comm(entry.path() / "comm");
        std::string shortName;
        // Linux cuts this name to 15 characters, which both accepted names fit.
        if (std::getline(comm, shortName) && IsVigilExecutable(shortName)) return true;
    }
    return false;
}

}  // namespace ostrel
