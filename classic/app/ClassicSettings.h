// The persistent settings of ostrel-classic, kept in its own Ostrel.ini
// (its module directory is not ostrel's: the keys differ and each program
// saves the whole file). Loaded once at start-up, changed by the command
// line and the pages, saved whole at shutdown (the console only with
// -SaveSettings). Fields in saved order, each with its default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classic/engine/ClassicJob.h"
#include "settings/SettingsFile.h"

namespace ostrel::classic {

inline constexpr const char* kClassicSettingsFileName = "Ostrel.ini";

struct ClassicSettings {
    // Section Download
    std::string workingDir = "c:";
    std::vector<std::string> recentWorkingDirs;  // "Working Dirs Number"/"Working Dir #"
    std::vector<std::string> binFiles;           // "Bin Files Number"/"Bin File #"
    std::vector<std::string> eepromFiles;        // "E2p Files Number"/"E2p File #"
    std::vector<std::string> cusFiles;           // "Cus Files Number"/"Cus File #"
    std::string port = "COM1";                   // "Port Number"
    std::string rate = "115200";                 // "Rate"
    bool eraseFirmwareBinary = true;             // "Erase Corvane Binary"
    bool eraseCustomizationBinary = false;       // "Erase Customization Binary"
    bool eraseObjects = false;                   // "Erase Objects"
    bool eraseCustomizationFiles = false;        // "Erase Customization Files"
    std::uint32_t startAddress = 0;              // "Start Address", "0x%08X"
    bool reset = false;                          // "Reset"
    // Section General
    bool autoStart = false;
    bool autoQuit = false;
    bool beep = false;
    bool noBanner = false;     // "No Banner Display"
    int displayOnStartUp = 0;  // 0 normal, 1 minimised, 2 hidden
    bool binAssociation = false;
    bool qpbAssociation = false;
    bool e2pAssociation = false;
    bool cusAssociation = false;
    // Section Advanced
    DownloadPlace downloadPlace = DownloadPlace::Flash;  // "Download Place"
    bool eraseWholeFlash = false;                        // "Erase Whole FLASH"
    bool sendFF = false;                                 // "Send FF"
    bool noTerminalData = false;                         // "Do Not Send Terminal Data"
    bool stationMode = false;                            // "Station mode"
    int cpuType = static_cast<int>(CpuType::Hornbeam);   // "CPU Type" (section Advanced)
    bool upload = false;                                 // "Upload"
    std::string uploadDirectory = "c:";                  // "Upload File Directory"
    std::string uploadFileName = "Upload.bin";           // "Upload File Name"
    std::uint32_t uploadStartAddress = 0;                // "Upload Start Address", "0x%08X"
    std::uint32_t uploadSize = 0x200000;                 // "Upload Size", "0x%08X"
    bool disableWarning = false;                         // "Disable Warning"
    int tryNumber = 20;                                  // "Try Number" (a stored 0 reads as 20)
    bool disableRamRadioButtons = false;                 // "Disable RAM Radio Buttons": forces FLASH at load

    bool operator==(const ClassicSettings&) const = default;

    static constexpr std::size_t kMaxRecentWorkingDirs = 5;

    // Reads the file; a missing key reads as "" or 0, not as its default
    // ("Try Number" 0 reads as 20), and "Disable RAM Radio Buttons" forces
    // the download place to FLASH.
    SettingsFileStatus Load(const std::string& path);
    // Rewrites the file whole (sections Download, General, Advanced). On
    // failure `error` says why and the result is false.
    bool Save(const std::string& path, std::string* error = nullptr) const;
    // The working directory becomes `dir`, which also joins the recent list.
    void SetWorkingDir(const std::string& dir);
    // The job these settings describe, on their port.
    ClassicJob ToJob() const;
};

}  // namespace ostrel::classic
