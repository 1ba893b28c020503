#include "core/FileNames.h"

#include <filesystem>

namespace ostrel {

std::string PathInDirectory(const std::string& directory, const std::string& name) {
    if (directory.empty() || name.starts_with('/')) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::string AnchoredFileName(const std::string& name) {
    if (name.starts_with('/') || name.find('/') == std::string::npos) return name;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    // On failure the name returns unchanged; otherwise "../fw.bin" seen from "/a/b" becomes
    // "/a/fw.bin".
    return error ? name : absolute.lexically_normal().string();
}

std::string ListedFilePath(const std::string& directory, const std::string& name) {
    return PathInDirectory(directory, AnchoredFileName(name));
}

std::string DirectoryOfSetting(const std::string& setting) {
    if (!setting.empty() && setting != "c:" && setting != "C:") return setting;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? setting : current.string();
}

}  // namespace ostrel
