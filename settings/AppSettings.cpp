/*
 * Ties the fields of AppSettings to the sections and keys of the settings file, and keeps the
 * recent directory and binary lists in order. Tables pair each key with a member pointer and are
 * joined in `kLayout`, which Load() and Save() both pass on, so the two agree on names. Load()
 * then applies the rules that involve a field's value, after the plain reading is done.
 */
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <strings.h>

#include "settings/IniRecord.h"

namespace ostrel {
namespace {

// Section names are part of the file format: after a change here, values stored under the old name
// would read as missing.
constexpr const char* kDownload = "Download";
constexpr const char* kGeneral = "General";
constexpr const char* kAdvanced = "Advanced";

using Key = IniKey<AppSettings>;

// Every other key, in the order of the file.
const Key kKeys[] = {
    {kDownload, "Port Number", &AppSettings::port},
    {kDownload, "Rate", &AppSettings::rate},
    {kDownload, "Erase Objects", &AppSettings::eraseObjects},
    {kDownload, "Erase Customization Files", &AppSettings::eraseCustomization},
    {kDownload, "Erase Embrio application", &AppSettings::eraseEmbrio},
    {kDownload, "Start Address", &AppSettings::startAddress},
    {kDownload, "Reset", &AppSettings::reset},
    {kDownload, "CPU Type", &AppSettings::cpuType},
    {kGeneral, "AutoStart", &AppSettings::autoStart},
    {kGeneral, "AutoQuit", &AppSettings::autoQuit},
    {kGeneral, "Beep", &AppSettings::beep},
    {kGeneral, "Raise window", &AppSettings::raiseWindow},
    {kGeneral, "Flash window", &AppSettings::flashWindow},
    {kGeneral, "No Banner Display", &AppSettings::noBanner},
    {kGeneral, "Display On StartUp", &AppSettings::displayOnStartUp},
    {kGeneral, "Vigil awareness", &AppSettings::vigilAwareness},
    {kGeneral, "Bin Association", &AppSettings::binAssociation},
    {kGeneral, "Qpb Association", &AppSettings::qpbAssociation},
    {kGeneral, "E2p Association", &AppSettings::e2pAssociation},
    {kGeneral, "Cus Association", &AppSettings::cusAssociation},
    {kAdvanced, "Download Place", &AppSettings::downloadPlace},
    {kAdvanced, "Erase Whole FLASH", &AppSettings::eraseWholeFlash},
    {kAdvanced, "Do Not Send Terminal Data", &AppSettings::doNotSendTerminalData},
    {kAdvanced, "Upload", &AppSettings::upload},
    {kAdvanced, "Upload Whole", &AppSettings::uploadWhole},
    {kAdvanced, "Upload File Directory", &AppSettings::uploadDirectory},
    {kAdvanced, "Upload File Name", &AppSettings::uploadFileName},
    {kAdvanced, "Upload Start Address", &AppSettings::uploadStartAddress},
    {kAdvanced, "Upload Size", &AppSettings::uploadSize},
    {kAdvanced, "Disable Warning", &AppSettings::disableWarnings},
    {kAdvanced, "Try Number", &AppSettings::tryNumber},
    {kAdvanced, "Restrict Download Place", &AppSettings::restrictDownloadPlace},
};

// Switches this program added to the file: read like the others, written
// only when on, so that a file of the other keys stays as it always was.
const Key kAddedSwitches[] = {
    {kAdvanced, "Verify after download", &AppSettings::verify},
    {kAdvanced, "Leave Latency Alone", &AppSettings::leaveLatencyAlone},
    {kAdvanced, "Station mode", &AppSettings::stationMode},
};

// A new field needs a row in one of these tables. Without it the field still counts in operator==
// but is neither loaded nor saved.
const IniLayout<AppSettings> kLayout{
    {kDownload, "Working Dir", &AppSettings::workingDir}, FileListKeys<AppSettings>(), kKeys, kAddedSwitches};

// Text after the last dot, in its original letter case: "a.b.QPB" gives "QPB". A name without a
// dot, or ending in one, gives an empty string.
std::string ExtensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

// These members belong to the JobOptions base, so their different defaults are assigned in the
// body, after the base has set its own.
AppSettings::AppSettings() {
    uploadWhole = true;
    uploadDirectory = "c:";
    uploadFileName = "Upload.bin";
    uploadSize = 0x200000;
}

// Replaces the whole object, so the directory and file lists are emptied as well.
void AppSettings::ResetToDefaults() { *this = AppSettings{}; }

SettingsFileStatus AppSettings::Load(const std::string& path) {
    IniFile ini;
    const SettingsFileStatus status = ReadSettingsFile(path, ini);
    // Leaves before any field is written, so a failed read keeps the present settings.
    if (!status) return status;
    ReadIniRecord(ini, kLayout, *this);
    // A missing key reads as 0, so this restores the default of 20; a 0 written in the file is
    // treated the same way.
    if (tryNumber == 0) tryNumber = 20;
    // The restriction wins over the place stored in the file, and a later Save() writes the forced
    // place. It is applied only here: setting the flag afterwards does not move `downloadPlace`.
    if (restrictDownloadPlace) downloadPlace = kPlaceInternalRam;
    return status;
}

bool AppSettings::Save(const std::string& path, std::string* error) const {
    return WriteIniRecord(path, kLayout, *this, error);
}

// An empty `dir` still becomes the working directory; only the recent list ignores it.
void AppSettings::SetWorkingDir(const std::string& dir) {
    workingDir = dir;
    RememberWorkingDir(recentWorkingDirs, dir);
}

// The oldest entry is at the front and the newest at the back. `limit` must be at least 1, because
// room is made while the size is not below it. With a limit of 5, adding F to A B C D E leaves B C
// D E F; a longer list is cut down in the same call.
void RememberWorkingDir(std::vector<std::string>& recent, const std::string& dir, std::size_t limit) {
    if (dir.empty()) return;
    const bool listed = std::any_of(recent.begin(), recent.end(),
                                    [&](const std::string& d) { return ::strcasecmp(d.c_str(), dir.c_str()) == 0; });
    // A known directory keeps its position; using it again does not make it the newest.
    if (listed) return;
    while (recent.size() >= limit) recent.erase(recent.begin());
    recent.push_back(dir);
}

// The remaining names keep their order.
void AppSettings::RemoveQpbFiles() {
    std::erase_if(binFiles,
                  [](const std::string& name) { return ::strcasecmp(ExtensionOf(name).c_str(), "qpb") == 0; });
}

}  // namespace ostrel
