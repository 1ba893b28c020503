#include "automation/ServiceFile.h"

#include <cstdlib>
#include <filesystem>

#include "automation/AutomationNames.h"
#include "core/AtomicFile.h"

namespace ostrel {
namespace {

// The bus splits the command line as a shell does: a path with other
// characters than these is quoted.
std::string Quoted(const std::string& path) {
    if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
        std::string::npos)
        return path;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the path closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string ServiceFile::Path() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (dataHome && *dataHome == '/')
        base = dataHome;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/share";
    return base + "/dbus-1/services/" + kAutomationBusName + ".service";
}

std::string ServiceFile::Text(const std::string& program) {
    return std::string("[D-BUS Service]\nName=") + kAutomationBusName + "\nExec=" + Quoted(program) + " -Embedding\n";
}

bool ServiceFile::Write(const std::string& program, std::string& error) {
    const std::filesystem::path path = Path();
    std::error_code failure;
    std::filesystem::create_directories(path.parent_path(), failure);
    if (failure) {
        error = "cannot create " + path.parent_path().string() + ": " + failure.message();
        return false;
    }
    return WriteFileAtomically(path.string(), Text(program), &error);
}

bool ServiceFile::Remove(std::string& error) {
    std::error_code failure;
    // A missing file makes remove return false without setting the error code, so only the code
    // decides.
    std::filesystem::remove(Path(), failure);
    if (failure) error = "cannot remove " + Path() + ": " + failure.message();
    return !failure;
}

}  // namespace ostrel
