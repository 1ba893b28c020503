// One classic job: everything a CDownloadThread is asked to do, copied into
// the thread before it starts. Each field comes from the settings key named
// beside it (or from a remote client's option record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/StationPrompts.h"

namespace ostrel::classic {

enum class DownloadPlace : int { Flash = 0, ExternalRam = 1, InternalRam = 2 };

enum class CpuType : int { AutoDetect = 0, Hornbeam = 1, Linden = 2, Spruce = 3 };

struct ClassicJob {
    std::string workingDirectory;                 // "Working Dir"
    std::string portName = "COM1";                // "Port Number"
    std::string rate = "115200";                  // "Rate", decimal text
    std::vector<std::string> binaries;            // "Bin File #"
    std::vector<std::string> eepromFiles;         // "E2p File #"
    std::vector<std::string> customizationFiles;  // "Cus File #"
    bool eraseFirmwareBinary = true;              // carried, not acted on
    bool eraseCustomizationBinary = false;        // carried, not acted on
    bool eraseObjects = false;
    bool eraseCustomizationFiles = false;
    std::uint32_t startAddress = 0;
    bool reset = false;
    DownloadPlace downloadPlace = DownloadPlace::Flash;
    bool eraseWholeFlash = false;
    bool sendFF = false;
    bool noTerminalData = false;  // "Do Not Send Terminal Data"
    int cpuType = static_cast<int>(CpuType::Hornbeam);
    bool upload = false;
    std::string uploadDirectory;
    std::string uploadFileName = "Upload.bin";
    std::uint32_t uploadStartAddress = 0;
    std::uint32_t uploadSize = 0x200000;
    int tryNumber = 20;
    bool windowStart = true;  // handed to the EEPROM step, unused
    // One of a station's modules: the boot waits for it without a limit,
    // and the job ends only once it is gone.
    bool station = false;
    std::string operatorPrompt = station_prompt::kConsole;  // its status while it waits for the operator

    // A file of the job's lists, relative to the working directory.
    std::string pathOf(const std::string& name) const {
        if (workingDirectory.empty()) return name;
        return workingDirectory + "/" + name;
    }
};

}  // namespace ostrel::classic
