// The rule that turns a name and its container into a named source.
#include "package/archive/Sources.h"
#include "core/FileNames.h"

#include <filesystem>
#include <mutex>

namespace ostrel {
namespace {

// Guards moduleDirectory. The getter copies the string while holding the lock, so a later change
// does not touch the caller's copy.
std::mutex moduleDirectoryLock;
std::string moduleDirectory;

// The error_code overload yields false instead of throwing, so OpenSource takes a missing path for
// an archive and the failure comes from OpenArchiveMember.
bool IsDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::string ReadAll(cvNamedSource& source) {
    std::string bytes;
    char chunk[16384];
    while (!source.atEnd()) {
        const std::size_t count = source.read(chunk, sizeof chunk);
        if (count == 0) break;
        bytes.append(chunk, count);
    }
    return bytes;
}

NamedSourcePtr OpenSource(const std::string& name, const std::string& container) {
    if (!container.empty()) {
        // Compared before the directory test, so a directory that happens to be called ":builtin:"
        // is not looked into.
        if (container == kBuiltinContainer) return OpenArchiveMember(BuiltinArchivePath(), name);
        if (IsDirectory(container)) return OpenFile(PathInDirectory(container, name));
        return OpenArchiveMember(container, name);
    }
    const std::string prefix = kBuiltinPrefix;
    if (name.size() > prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0)
        return OpenArchiveMember(BuiltinArchivePath(), name.substr(prefix.size()));
    return OpenFile(name);
}

void SetModuleDirectory(const std::string& directory) {
    std::lock_guard lock(moduleDirectoryLock);
    moduleDirectory = directory;
}

std::string ModuleDirectory() {
    std::lock_guard lock(moduleDirectoryLock);
    return moduleDirectory;
}

std::string BuiltinArchivePath(const std::string& directory) {
    return directory + "/builtins.qpf";
}

// Looks up the module directory at each call. Before SetModuleDirectory has run it is empty, and
// the result is "/builtins.qpf".
std::string BuiltinArchivePath() {
    return BuiltinArchivePath(ModuleDirectory());
}

std::string PackageContainer(const PackageLocation& job) {
    return job.hasPackageFile && !job.extraFilesActive ? job.packagePath : job.workingDir;
}

}  // namespace ostrel
