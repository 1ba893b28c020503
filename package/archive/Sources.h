// How a file name becomes a named source. A name may denote a member of the
// builtin archive beside the program, a member of the job's package archive
// or an ordinary file; the container given with the name decides which.
//
// Every failure raises cvIOException (code 130) with one of these texts:
//   "Cannot access package <archive>"             the archive cannot be opened
//   "Cannot find <member> in package <archive>"   no member of that name
//   "Cannot find open file <member> in package <archive>"
//   "Cannot query file in archive <archive>"
//   "Read error while accessing <member> in package <archive>"
//   "Cannot open file <path>"                     a plain file cannot be opened
#pragma once

#include <string>

#include "package/archive/cvNamedSource.h"

namespace ostrel {

// The container that names the builtin archive.
inline constexpr const char* kBuiltinContainer = ":builtin:";
// The prefix of a name that denotes a builtin archive member.
inline constexpr const char* kBuiltinPrefix = "builtin:";

// Opens a member of a ZIP archive. Member names are compared without regard
// to case; the first matching entry wins.
NamedSourcePtr OpenArchiveMember(const std::string& archivePath, const std::string& member);

// Opens a regular file for binary reading.
NamedSourcePtr OpenFile(const std::string& path);

// The container that names a folder of plain files, whether or not the
// folder exists: FolderContainer(dir) holds the files of dir.
inline constexpr const char* kFolderPrefix = ":folder:";
std::string FolderContainer(const std::string& directory);

// The plain file that a name denotes in a folder container (one made by
// FolderContainer, or an existing directory); empty for any other container.
std::string PlainFileIn(const std::string& container, const std::string& name);

// Opens a name within a container:
// - ":builtin:": the member name of the builtin archive;
// - a folder container or an existing directory: the plain file
//   ListedFilePath(folder, name);
// - anything else, also a path that does not exist: the member name of the
//   archive at container;
// - no container: "builtin:" + member (at least one character after the
//   prefix) is a builtin archive member, any other name a plain file.
NamedSourcePtr OpenSource(const std::string& name, const std::string& container = {});

// The module directory holds the program's own files. The application sets
// it once at start-up, before any job runs; the builtin archive is
// "builtins.qpf" in it.
void SetModuleDirectory(const std::string& directory);
std::string ModuleDirectory();
std::string BuiltinArchivePath(const std::string& moduleDirectory);
std::string BuiltinArchivePath();

// What a job knows about where the files of its package live.
struct PackageLocation {
    bool hasPackageFile = false;
    bool extraFilesActive = false;  // inside downloadOtherFiles
    std::string packagePath;
    std::string workingDir;
};

// The container for names used by the running package: the package archive
// when the job has one and is not downloading its other files, else the
// working directory as a folder container.
std::string PackageContainer(const PackageLocation& job);

}  // namespace ostrel
