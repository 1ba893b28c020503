#include "classic/app/ClassicStartChecks.h"

#include <cstdlib>
#include <filesystem>

#include "classic/engine/ClassicStartValidation.h"
#include "settings/InstallLayout.h"

namespace ostrel::classic {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWrongPath = "Fatal error : wrong path\n";
// Every CPU type's start needs these two, whatever the type chosen.
constexpr const char* kRequiredPrograms[] = {"dwlcpu1.bin", "dwlcpu2.bin"};

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// A file that lacks the "Rate" key reads an empty rate, which no line can
// take: said before the module is woken rather than as a boot failure.
std::string RateProblem(const std::string& rate) {
    const bool digits = !rate.empty() && rate.find_first_not_of("0123456789") == std::string::npos;
    if (digits && std::strtol(rate.c_str(), nullptr, 10) > 0) return "";
    return "Fatal error : the rate \"" + rate + "\" is not a number of bits per second (\"Rate\" in Ostrel.ini, or -r)";
}

}  // namespace

std::string RamProgramDirectory(const std::string& moduleDir) {
    if (Exists(fs::path(moduleDir) / kRequiredPrograms[0])) return moduleDir;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (!error && Exists(exe.parent_path() / kRequiredPrograms[0])) return exe.parent_path().string();
    return DataDirectory("ostrel-classic");
}

std::string StartCheckMessage(const ClassicSettings& settings, const std::string& programDirectory) {
    for (const char* program : kRequiredPrograms) {
        if (!Exists(fs::path(programDirectory) / program))
            return std::string(kWrongPath) + program + " could not be found";
    }
    std::error_code error;
    if (settings.upload && !fs::is_directory(settings.uploadDirectory, error))
        return std::string(kWrongPath) + "Upload directory could not be found";
    if (const std::string message = ValidateStart(settings.ToJob()).message; !message.empty()) return message;
    return RateProblem(settings.rate);
}

}  // namespace ostrel::classic
