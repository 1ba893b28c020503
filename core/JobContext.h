// The job thread's own form of its options, made once when the job starts:
// flags, file lists, the parsed rate and the package file. The package
// system and the target link read the job from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DownloadOptions.h"

namespace ostrel {

struct JobContext {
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
    std::uint32_t startAddress;  // only for a plain .bin first binary, else 0
    // Set while the built-in that downloads the other files runs: names are
    // then looked up in workingDir instead of the package file.
    bool extraFilesActive = false;
    CpuFamily cpuFamily;
    int tryNumber;
    bool uploadWhole;
    std::uint32_t uploadStartAddress;
    std::uint32_t uploadSize;
    std::string uploadDirectory;
    std::string uploadFileName;
    bool guiMode;
    bool waitReset;  // reset asked and not in window mode
    bool ramExternal;
    bool ramInternal;
    bool doNotSendTerminalData;
    bool upload;
    bool startPlugin;
    int resetDelay;
    bool eraseObjects;
    bool eraseCustomization;
    bool eraseWholeFlash;
    bool eraseEmbrio;
    std::string port;
    int rate;  // leading blanks skipped, 0 when there are no digits
    std::string startPluginPath;
};

// The text after the last "." of a name; "" when it has no dot.
std::string ExtensionOf(const std::string& name);

// A package archive (".qpk"), whose member "control" is the package.
bool IsPackageFile(const std::string& name);

}  // namespace ostrel
