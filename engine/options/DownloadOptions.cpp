/*
 * Fills a job's download options from the settings or from an automation client's per-port
 * options, and hands the extra variables to the store.
 */
#include "engine/options/DownloadOptions.h"

#include "app/settings/AppSettings.h"
#include "engine/base/Exceptions.h"
#include "engine/base/VariableStore.h"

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

DownloadOptions FillFromAutomation(const DownloadOptions& perPort, const std::string& port) {
    DownloadOptions o = perPort;
    o.port = port;
    o.guiMode = false;
    // Fields that the chosen mode does not use are reset. With upload off, all four go; with
    // uploadWhole, a start of 4096 and a size of 512 both become 0, but directory and file name
    // stay.
    if (!o.upload) {
        o.uploadDirectory.clear();
        o.uploadFileName.clear();
        o.uploadStartAddress = 0;
        o.uploadSize = 0;
    } else if (o.uploadWhole) {
        o.uploadStartAddress = 0;
        o.uploadSize = 0;
    }
    // Replaces whatever try number the per-port options carried.
    o.tryNumber = 20;
    return o;
}

// An entry that the store refuses (its name taken by the other type) is
// skipped; the others still go in.
void ForEachParam(const DownloadOptions& options, VariableStore& store) {
    // Strings go in before integers, so a name new to the store and present in both lists becomes
    // a string, and its integer entry is then refused and skipped.
    for (const auto& [name, value] : options.strParams) {
        try {
            // Set and declare are separate calls, so a name already present gets the new value
            // instead of a second declaration.
            if (store.hasString(name)) {
                store.setString(name, value);
            } else {
                store.declareString(name, value);
            }
        } catch (const cvPackageEvalException&) {
        }
    }
    for (const auto& [name, value] : options.intParams) {
        try {
            if (store.hasInteger(name)) {
                store.setInteger(name, value);
            } else {
                store.declareInteger(name, value);
            }
        } catch (const cvPackageEvalException&) {
        }
    }
}

}  // namespace ostrel
