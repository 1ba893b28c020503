// The job options that the package layer reads: the job variables and the
// default package are made from them. The download thread fills this
// record from its job context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

struct JobPackageOptions {
    std::int32_t startAddress = 0;  // download address of a plain binary
    bool eraseCustomization = false;
    bool eraseObjects = false;
    bool eraseEmbrio = false;
    bool eraseWholeFlash = false;
    bool guiMode = false;
    bool waitReset = false;
    bool doNotSendTerminalData = false;
    bool hasPackageFile = false;
    std::string workingDir;
    std::string fileList;  // every non-package file of the job, joined with ";"
    std::vector<std::string> eepromFiles;
    std::vector<std::string> binFiles;
    std::vector<std::string> cusFiles;
};

}  // namespace ostrel
