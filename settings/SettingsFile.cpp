/*
 * Reads settings files so that a later save does not replace one that could not be understood.
 * ReadSettingsFile() checks the text line by line with ParseProblem() and then has IniFile read
 * the file again. The caller keeps the returned status and hands it to SaveOverSettingsFile(),
 * which does not call the save function when the state is Unparsable.
 */
#include "settings/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace ostrel {
namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The whole file, or why it cannot be read. Only a regular file is read: a
// directory or a pipe in its place is not waited on.
bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
    // O_NONBLOCK lets the open return at once on a pipe without a writer; the check after fstat()
    // then rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "it is not a regular file";
        ::close(fd);
        return false;
    }
    char buffer[4096];
    ssize_t got = 0;
    // An interrupted read gives -1 with EINTR: the loop goes on and appends nothing.
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
    if (got < 0) error = std::strerror(errno);
    ::close(fd);
    return got == 0;
}

// Why an existing file is not a settings file; empty when it is one.
std::string ParseProblem(const std::string& path) {
    std::string text;
    std::string error;
    if (!ReadWhole(path, text, error)) return Quoted(path) + " cannot be read: " + error;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = Quoted(path) + " line " + std::to_string(number);
        if (line.find('\0') != std::string::npos) return where + " holds a NUL byte: it is not a settings file";
        // Blank lines pass; a remark such as "; note" does not, unless it holds an "=".
        const bool section = line.size() >= 2 && line.front() == '[' && line.back() == ']';
        if (!line.empty() && !section && line.find('=') == std::string::npos)
            return where + " is neither a [section] nor a name=value pair";
    }
    return "";
}

}  // namespace

SettingsFileStatus ReadSettingsFile(const std::string& path, IniFile& ini) {
    using State = SettingsFileStatus::State;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A missing file is let through here; another error, such as a parent folder that may not be
    // searched, blocks later saves.
    if (error && error != std::errc::no_such_file_or_directory)
        return {State::Unparsable, Quoted(path) + " cannot be read: " + error.message()};
    if (!std::filesystem::exists(status)) return {};
    // Set before the checks, so that after a parse problem the caller can still read what is
    // there, as PortMap does.
    ini.SetPath(path);
    std::string problem = ParseProblem(path);
    if (problem.empty() && !ini.ReadFile()) problem = Quoted(path) + " cannot be read: " + ini.LastError();
    if (!problem.empty()) return {State::Unparsable, problem};
    return {State::Read, ""};
}

std::optional<std::string> SaveOverSettingsFile(const SettingsFileStatus& loaded, const std::string& path,
                                                const SettingsSave& save) {
    // A Missing file passes, so the first save can create it.
    if (!loaded.MayBeReplaced())
        return "The settings were not saved: " + loaded.problem + ", and the file is left as it is";
    std::string error;
    if (save(&error)) return std::nullopt;
    return "The settings were not saved to " + Quoted(path) + ": " + error;
}

}  // namespace ostrel
