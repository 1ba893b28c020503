#include "settings/InstallLayout.h"

#include <cstdlib>
#include <filesystem>

namespace ostrel {
namespace {

namespace fs = std::filesystem;

const char* Variable(const char* name) {
    // A variable set to empty text counts as unset.
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The size check keeps the root "/" intact.
std::string WithoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// OSTREL_HOME made absolute, so that "-PATH ." means the same from anywhere.
std::string Home() {
    // Call only when OSTREL_HOME is set, since Variable's result is used without a null check.
    std::error_code error;
    const fs::path home = fs::absolute(Variable("OSTREL_HOME"), error);
    return WithoutTrailingSlash(error ? Variable("OSTREL_HOME") : home.string());
}

fs::path ProgramFolder() {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(".") : exe.parent_path();
}

// <prefix>/share/ostrel when the program runs from <prefix>/bin. The prefix
// comes from the program's own path, so that a package unpacked anywhere
// finds its data.
fs::path InstalledData() { return ProgramFolder().parent_path() / "share" / "ostrel"; }

// ostrel-classic keeps its RAM programs, splash and help pages apart: its
// help pages have the same names as ostrel's.
fs::path InstalledData(const std::string& program) {
    return program == "ostrel-classic" ? InstalledData() / "classic" : InstalledData();
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool Installed() {
    std::error_code error;
    return fs::is_directory(InstalledData(), error);
}

// $<variable>/<program>, or ~/<fallback>/<program> without it; created.
std::string UserDirectory(const char* variable, const char* fallback, const std::string& program) {
    if (Variable("OSTREL_HOME")) return Home();
    if (!Installed()) return WithoutTrailingSlash(ProgramFolder().string());
    fs::path dir;
    if (const char* xdg = Variable(variable))
        dir = xdg;
    else if (const char* home = Variable("HOME"))
        dir = fs::path(home) / fallback;
    else
        dir = fallback;
    dir /= program;
    std::error_code error;
    fs::create_directories(dir, error);
    return dir.string();
}

}  // namespace

std::string ConfigDirectory(const std::string& program) { return UserDirectory("XDG_CONFIG_HOME", ".config", program); }

std::string StateDirectory(const std::string& program) {
    return UserDirectory("XDG_STATE_HOME", ".local/state", program);
}

std::string DataDirectory(const std::string& program) {
    if (Variable("OSTREL_HOME")) return Home();
    if (!Installed()) return WithoutTrailingSlash(ProgramFolder().string());
    return InstalledData(program).string();
}

std::string DataDirectoryOf(const std::string& name, const std::string& program) {
    const std::string config = ConfigDirectory(program);
    return Exists(fs::path(config) / name) ? config : DataDirectory(program);
}

}  // namespace ostrel
