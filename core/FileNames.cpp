/*
 * Resolves user-given file names as text, without checking that a file exists; only
 * AnchoredFileName consults the current directory.
 */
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

}  // namespace ostrel
