// The job thread's own form of its options, made once when the job starts:
// flags, file lists, the parsed rate and the package file. The package
// system and the target link read the job from here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/DownloadOptions.h"

namespace ostrel {

// The choices of the start (erase, place, upload) are kept as given, except
// the start address, which only a plain .bin first binary uses.
struct JobContext : JobOptions {
    JobContext() : JobContext(DownloadOptions{}) {}
    explicit JobContext(const DownloadOptions& options);

    bool firstIsBin;      // the first binary's extension is exactly "bin"
    bool hasPackageFile;  // some binary's extension is exactly "qpk"
    std::string workingDir;
    std::string packagePath;  // workingDir + "/" + the last .qpk binary; "" when none
    // Every file of the three lists except package files, joined with ";":
    // EEPROM files, then binaries, then customization files.
    std::string fileList;
    std::vector<std::string> binFiles;
    std::vector<std::string> eepromFiles;
    std::vector<std::string> cusFiles;
    // Set while the built-in that downloads the other files runs: names are
    // then looked up in workingDir instead of the package file.
    bool extraFilesActive = false;
    CpuFamily cpuFamily;
    int tryNumber;
    bool waitForModule = false;  // a station's first boot: wake the line until a module answers
    bool guiMode;
    bool waitReset;  // reset asked and not in window mode
    bool ramExternal;
    bool ramInternal;
    bool startPlugin;
    int resetDelay;
    std::string port;
    int rate;  // leading blanks skipped, 0 when there are no digits
    std::string startPluginPath;
};

// The text after the last "." of a name; "" when it has no dot.
std::string ExtensionOf(const std::string& name);

// A package archive (".qpk"), whose member "control" is the package.
bool IsPackageFile(const std::string& name);
// The package of a binary list: its last package archive, if any.
std::optional<std::string> PackageFileOf(const std::vector<std::string>& binFiles);

}  // namespace ostrel
