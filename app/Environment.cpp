#include "app/Environment.h"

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

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

VersionInfo ReadVersionInfo() { return {version::productName, version::productVersion}; }

}  // namespace ostrel
