#include "jobs/SettingsOptions.h"

#include "link/cpu/CpuFamilies.h"
#include "settings/AppSettings.h"

namespace ostrel {

DownloadOptions FillFromSettings(const AppSettings& settings, const std::string& port) {
    DownloadOptions o;
    o.workingDir = settings.workingDir;
    o.port = port;
    o.rate = settings.rate;
    o.binFiles = settings.binFiles;
    o.eepromFiles = settings.eepromFiles;
    o.cusFiles = settings.cusFiles;
    o.eraseObjects = settings.eraseObjects;
    o.eraseCustomization = settings.eraseCustomization;
    o.eraseEmbrio = settings.eraseEmbrio;
    o.startAddress = settings.startAddress;
    o.reset = settings.reset;
    o.downloadPlace = settings.downloadPlace;
    o.eraseWholeFlash = settings.eraseWholeFlash;
    o.doNotSendTerminalData = settings.doNotSendTerminalData;
    o.cpuFamily = FamilyOfModelRow(settings.cpuType);
    // The upload fields travel whatever "Upload" says.
    o.upload = settings.upload;
    o.uploadWhole = settings.uploadWhole;
    o.uploadDirectory = settings.uploadDirectory;
    o.uploadFileName = settings.uploadFileName;
    o.uploadStartAddress = settings.uploadStartAddress;
    o.uploadSize = settings.uploadSize;
    o.tryNumber = settings.tryNumber;
    o.startPlugin = false;
    return o;
}

}  // namespace ostrel
