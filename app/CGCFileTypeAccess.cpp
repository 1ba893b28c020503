#include "app/CGCFileTypeAccess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "settings/AppSettings.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

fs::path XdgDir(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / fallback;
}
fs::path DataHome() { return XdgDir("XDG_DATA_HOME", ".local/share"); }
fs::path ConfigHome() { return XdgDir("XDG_CONFIG_HOME", ".config"); }

// Every extension a program may associate, in the desktop file's order.
constexpr const char* kExtensions[] = {"bin", "qpb", "qpk", "e2p", "cus"};

std::string MimeTypeOf(const std::string& extension) { return "application/x-ostrel-" + extension; }
fs::path MimePackage(const AssociationOwner& owner, const std::string& extension) {
    return DataHome() / "mime/packages" / (std::string(owner.id) + "-" + extension + ".xml");
}
std::string DesktopFileName(const AssociationOwner& owner) { return std::string(owner.id) + ".desktop"; }
fs::path DesktopFile(const AssociationOwner& owner) { return DataHome() / "applications" / DesktopFileName(owner); }
fs::path MimeApps() { return ConfigHome() / "mimeapps.list"; }
// The defaults that the program replaced, "type=desktop file" per line.
fs::path PreviousDefaults(const AssociationOwner& owner) { return DataHome() / owner.id / "previous-defaults"; }

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes beside the file, then renames, so that a reader never sees half.
void Write(const fs::path& path, const std::string& text) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    const fs::path temporary = path.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return;
    }
    fs::rename(temporary, path, error);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The value of `key` in section `section` of a desktop-style key file.
struct KeyPlace {
    std::ptrdiff_t sectionLine = -1;
    std::ptrdiff_t keyLine = -1;
    std::string value;
};
KeyPlace Find(const std::vector<std::string>& lines, const std::string& section, const std::string& key) {
    KeyPlace place;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line.front() == '[') {
            inside = line == "[" + section + "]";
            if (inside) place.sectionLine = static_cast<std::ptrdiff_t>(i);
        } else if (inside && line.rfind(key + "=", 0) == 0) {
            place.keyLine = static_cast<std::ptrdiff_t>(i);
            place.value = line.substr(key.size() + 1);
        }
    }
    return place;
}

// Sets (or with an empty value removes) a key of a key file.
void SetKey(const fs::path& path, const std::string& section, const std::string& key, const std::string& value) {
    std::vector<std::string> lines = Lines(Read(path));
    const KeyPlace place = Find(lines, section, key);
    if (place.keyLine >= 0) lines.erase(lines.begin() + place.keyLine);
    if (!value.empty()) {
        if (place.sectionLine < 0) {
            lines.push_back("[" + section + "]");
            lines.push_back(key + "=" + value);
        } else {
            lines.insert(lines.begin() + place.sectionLine + 1, key + "=" + value);
        }
    }
    Write(path, Joined(lines));
}

std::string GetKey(const fs::path& path, const std::string& section, const std::string& key) {
    return Find(Lines(Read(path)), section, key).value;
}

constexpr const char* kDefaults = "Default Applications";
constexpr const char* kPrevious = "Previous";

std::string MimePackageText(const std::string& mimeType, const std::string& documentType,
                            const std::string& extension) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           mimeType +
           "\">\n"
           "    <comment>" +
           documentType +
           " file</comment>\n"
           "    <glob pattern=\"*." +
           extension +
           "\" weight=\"60\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// Desktop entries quote an argument that holds blanks or quotes.
std::string Quoted(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The types of every extension the owner registered, for its desktop file.
std::string RegisteredTypes(const AssociationOwner& owner) {
    std::string types;
    std::error_code error;
    for (const char* extension : kExtensions)
        if (fs::exists(MimePackage(owner, extension), error)) types += MimeTypeOf(extension) + ";";
    return types;
}

void WriteDesktopFile(const AssociationOwner& owner, const std::string& programPath) {
    const std::string types = RegisteredTypes(owner);
    std::error_code error;
    if (types.empty()) {
        fs::remove(DesktopFile(owner), error);
        return;
    }
    Write(DesktopFile(owner), "[Desktop Entry]\nType=Application\nName=" + std::string(owner.name) +
                                  "\n"
                                  "Comment=Install firmware into cellular modules\n"
                                  "Exec=" +
                                  Quoted(programPath) +
                                  " -FullPathFile %f\n"
                                  "Terminal=false\nCategories=Development;Electronics;\n"
                                  "MimeType=" +
                                  types + "\n");
}

// The desktop's MIME cache follows the packages; without the tool the
// packages still wait there for the next update.
void UpdateMimeDatabase() {
    std::string tool = "update-mime-database", folder = (DataHome() / "mime").string();
    char* const argv[] = {tool.data(), folder.data(), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, tool.c_str(), &actions, nullptr, argv, environ) == 0) ::waitpid(pid, nullptr, 0);
    ::posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

CGCFileTypeAccess::CGCFileTypeAccess(std::string extension, const std::string& productName, std::string programPath,
                                     AssociationOwner owner)
    : extension_(std::move(extension)),
      documentType_(productName + "." + extension_),
      mimeType_(MimeTypeOf(extension_)),
      programPath_(std::move(programPath)),
      owner_(owner) {}

bool CGCFileTypeAccess::Register() const {
    const std::string package = MimePackageText(mimeType_, documentType_, extension_);
    const std::string desktop = DesktopFileName(owner_);
    if (Read(MimePackage(owner_, extension_)) == package && GetKey(MimeApps(), kDefaults, mimeType_) == desktop)
        return false;
    Write(MimePackage(owner_, extension_), package);
    WriteDesktopFile(owner_, programPath_);
    const std::string current = GetKey(MimeApps(), kDefaults, mimeType_);
    if (!current.empty() && current != desktop) SetKey(PreviousDefaults(owner_), kPrevious, mimeType_, current);
    SetKey(MimeApps(), kDefaults, mimeType_, desktop);
    return true;
}

bool CGCFileTypeAccess::Unregister() const {
    std::error_code error;
    if (!fs::exists(MimePackage(owner_, extension_), error)) return false;
    fs::remove(MimePackage(owner_, extension_), error);
    WriteDesktopFile(owner_, programPath_);
    if (GetKey(MimeApps(), kDefaults, mimeType_) == DesktopFileName(owner_)) {
        SetKey(MimeApps(), kDefaults, mimeType_, GetKey(PreviousDefaults(owner_), kPrevious, mimeType_));
        SetKey(PreviousDefaults(owner_), kPrevious, mimeType_, "");
    }
    return true;
}

void ApplyAssociations(const AppSettings& settings, const std::string& productName, const std::string& programPath) {
    const Association extensions[] = {{"bin", settings.binAssociation},
                                      {"qpb", settings.qpbAssociation},
                                      {"qpk", settings.qpbAssociation},
                                      {"e2p", settings.e2pAssociation},
                                      {"cus", settings.cusAssociation}};
    ApplyAssociations(extensions, kOstrelAssociations, productName, programPath);
}

void ApplyAssociations(std::span<const Association> extensions, const AssociationOwner& owner,
                       const std::string& productName, const std::string& programPath) {
    bool changed = false;
    for (const auto& [extension, on] : extensions) {
        const CGCFileTypeAccess access(extension, productName, programPath, owner);
        changed |= on ? access.Register() : access.Unregister();
    }
    if (changed) UpdateMimeDatabase();
}

}  // namespace ostrel
