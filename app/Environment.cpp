#include "app/Environment.h"

#include <cstdlib>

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

bool DisplayAvailable() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

VersionInfo ReadVersionInfo() { return {version::productName, version::productVersion}; }

}  // namespace ostrel
