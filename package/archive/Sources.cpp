// The rule that turns a name and its container into a named source.
#include "package/archive/Sources.h"
#include "core/FileNames.h"

#include <filesystem>
#include <mutex>
#include <string_view>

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

std::string FolderContainer(const std::string& directory) { return kFolderPrefix + directory; }

std::string PlainFileIn(const std::string& container, const std::string& name) {
    if (container.starts_with(kFolderPrefix))
        return ListedFilePath(container.substr(std::string_view(kFolderPrefix).size()), name);
    if (!container.empty() && container != kBuiltinContainer && IsDirectory(container))
        return ListedFilePath(container, name);
    return {};
}

NamedSourcePtr OpenSource(const std::string& name, const std::string& container) {
    if (!container.empty()) {
        if (container == kBuiltinContainer) return OpenArchiveMember(BuiltinArchivePath(), name);
        if (const std::string path = PlainFileIn(container, name); !path.empty()) return OpenFile(path);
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

std::string BuiltinArchivePath(const std::string& directory) { return directory + "/builtins.qpf"; }

std::string BuiltinArchivePath() { return BuiltinArchivePath(ModuleDirectory()); }

std::string PackageContainer(const PackageLocation& job) {
    return job.hasPackageFile && !job.extraFilesActive ? job.packagePath : FolderContainer(job.workingDir);
}

}  // namespace ostrel
