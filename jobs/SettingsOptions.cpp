#include "jobs/SettingsOptions.h"

#include "core/FileNames.h"
#include "link/cpu/CpuFamilies.h"
#include "settings/AppSettings.h"

namespace ostrel {
namespace {

// Names with a directory part are taken from where the program was started.
std::vector<std::string> Anchored(const std::vector<std::string>& names) {
    std::vector<std::string> anchored;
    for (const std::string& name : names) anchored.push_back(AnchoredFileName(name));
    return anchored;
}

}  // namespace

DownloadOptions FillFromSettings(const AppSettings& settings, const std::string& port) {
    DownloadOptions o;
    o.workingDir = settings.workingDir;
    o.port = port;
    o.rate = settings.rate;
    o.binFiles = Anchored(settings.binFiles);
    o.eepromFiles = Anchored(settings.eepromFiles);
    o.cusFiles = Anchored(settings.cusFiles);
    // The job choices, upload fields included, travel whatever "Upload" says.
    static_cast<JobOptions&>(o) = settings;
    o.cpuFamily = FamilyOfModelRow(settings.cpuType);
    o.tryNumber = settings.tryNumber;
    o.startPlugin = false;
    return o;
}

}  // namespace ostrel
