/*
 * Builds one port's download options by copying the settings field by field, plus their shared
 * JobOptions part in one assignment.
 */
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
    // The job choices, upload fields included, travel whatever "Upload" says.
    static_cast<JobOptions&>(o) = settings;
    // The settings keep a model row, the options a family, hence the lookup.
    o.cpuFamily = FamilyOfModelRow(settings.cpuType);
    o.tryNumber = settings.tryNumber;
    o.startPlugin = false;
    return o;
}

}  // namespace ostrel
