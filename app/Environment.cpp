#include "app/Environment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ostrel/Version.h"

namespace ostrel {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

std::string WithoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace

std::string ProgramDirectory() {
    std::error_code ec;
    if (IsSet("OSTREL_HOME")) {
        // Absolute, so that "-PATH ." stores a directory that means the same
        // thing from anywhere.
        const auto home = std::filesystem::absolute(std::getenv("OSTREL_HOME"), ec);
        return WithoutTrailingSlash(ec ? std::getenv("OSTREL_HOME") : home.string());
    }
    const std::string exe = ProgramPath();
    if (exe.empty()) return ".";
    return WithoutTrailingSlash(std::filesystem::path(exe).parent_path().string());
}

std::string ProgramPath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

int TimeoutScale() {
    const char* value = std::getenv("OSTREL_TIMEOUT_SCALE");
    if (!value) return 1;
    char* end = nullptr;
    const long scale = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && scale > 1 ? static_cast<int>(std::min(scale, 1000L)) : 1;
}

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

VersionInfo ReadVersionInfo() { return {version::productName, version::productVersion}; }

}  // namespace ostrel
