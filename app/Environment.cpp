#include "app/Environment.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "ostrel/Version.h"
#include "settings/InstallLayout.h"

namespace ostrel {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

std::string ProgramDirectory() { return ConfigDirectory(); }

std::string BuiltinsDirectory() { return DataDirectoryOf("builtins.qpf"); }

std::string HelpDirectory() { return DataDirectoryOf("help"); }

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
    // The whole text must be a number above 1: "3" gives 3, while "3x", "0" and an empty value
    // give 1, and "5000" is capped at 1000.
    return end != value && *end == '\0' && scale > 1 ? static_cast<int>(std::min(scale, 1000L)) : 1;
}

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

VersionInfo ReadVersionInfo() { return {version::productName, version::productVersion}; }

}  // namespace ostrel
