#include "serial/DeviceAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace ostrel {
namespace {

std::string GroupName(gid_t id) {
    // A later lookup may overwrite the entry, so the name is copied out at once; an id without an
    // entry is shown as its number.
    if (const group* entry = ::getgrgid(id)) return entry->gr_name;
    return std::to_string(id);
}

std::string UserName(uid_t id) {
    if (const passwd* entry = ::getpwuid(id)) return entry->pw_name;
    return std::to_string(id);
}

// "crw-rw----" as ls shows it.
std::string ModeText(mode_t mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISREG(mode) ? "-" : S_ISDIR(mode) ? "d" : "?";
    const char* letters = "rwxrwxrwx";
    // Mode 0660 matches at bits 0, 1, 3 and 4, which gives "rw-rw----".
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

bool HoldsOpen(const std::filesystem::path& process, const std::filesystem::path& device) {
    std::error_code error;
    // An unreadable directory gives an empty loop through the error code, not an exception.
    for (const auto& fd : std::filesystem::directory_iterator(process / "fd", error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == device) return true;
    }
    return false;
}

}  // namespace

std::string HoldersOf(const std::string& path) {
    std::error_code error;
    // The links under fd name the real file, so a path that is itself a link must be resolved
    // before the two can match.
    const std::filesystem::path device = std::filesystem::canonical(path, error);
    if (error) return "";
    const std::string self = std::to_string(::getpid());
    std::string holders;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
        if (!HoldsOpen(process.path(), device)) continue;
        std::string name;
        // The process may have ended by now; then only its pid is shown.
        std::getline(std::ifstream(process.path() / "comm"), name);
        holders += " (pid " + pid + (name.empty() ? "" : ", " + name) + ")";
    }
    return holders;
}

std::string AccessAdvice(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    const std::string group = GroupName(info.st_gid);
    std::string advice =
        " (owner " + UserName(info.st_uid) + ", group " + group + ", mode " + ModeText(info.st_mode) + ")";
    const bool groupMayUse = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    if (groupMayUse)
        return advice + "; it belongs to the group '" + group + "': add the user to that group and log in again";
    return advice + "; its group may not read and write it either: ask the administrator to give the user access";
}

std::string NamedWithLink(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) return path;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : path + " (a link to " + resolved.string() + ")";
}

std::string DanglingLinkReason(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error) || std::filesystem::exists(path, error)) return "";
    std::filesystem::path leadsTo = std::filesystem::read_symlink(path, error);
    if (leadsTo.is_relative()) leadsTo = (std::filesystem::path(path).parent_path() / leadsTo).lexically_normal();
    return path + " points nowhere: it leads to " + leadsTo.string() + ", which is not there";
}

}  // namespace ostrel
