#include "settings/AppSettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <strings.h>
#include <variant>

#include "settings/IniFile.h"

namespace ostrel {
namespace {

constexpr const char* kDownload = "Download";
constexpr const char* kGeneral = "General";
constexpr const char* kAdvanced = "Advanced";

// A scalar key: texts as they are, flags as "0"/"1", numbers in decimal,
// the 32-bit addresses and sizes as "0x%08X".
using Field = std::variant<std::string AppSettings::*, bool AppSettings::*,
                           int AppSettings::*, std::uint32_t AppSettings::*>;

struct Key {
    const char* section;
    const char* name;
    Field field;
};

struct ListKey {
    const char* countKey;
    const char* itemPrefix;
    std::vector<std::string> AppSettings::*field;
};

constexpr Key kWorkingDirKey{kDownload, "Working Dir", &AppSettings::workingDir};

// The lists follow the working directory in the file, before every other key.
const ListKey kListKeys[] = {
    {"Working Dirs Number", "Working Dir #", &AppSettings::recentWorkingDirs},
    {"Bin Files Number", "Bin File #", &AppSettings::binFiles},
    {"E2p Files Number", "E2p File #", &AppSettings::eepromFiles},
    {"Cus Files Number", "Cus File #", &AppSettings::cusFiles},
};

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

// Flags this program added to the file: written only when on, so that the
// file of a user who never turns them on keeps its usual keys alone.
const Key kAddedFlags[] = {
    {kAdvanced, "Verify after download", &AppSettings::verify},
};

// Hexadecimal, an optional "0x" accepted; 0 when it does not parse.
std::uint32_t ParseHex(const std::string& text) {
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

std::string FormatHex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

void ReadKey(IniFile& ini, const Key& key, AppSettings& settings) {
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                settings.*member = ini.GetValue(key.section, key.name);
            } else if constexpr (std::is_same_v<T, bool>) {
                settings.*member = ini.GetValueI(key.section, key.name) != 0;
            } else if constexpr (std::is_same_v<T, int>) {
                settings.*member = ini.GetValueI(key.section, key.name);
            } else {
                settings.*member = ParseHex(ini.GetValue(key.section, key.name));
            }
        },
        key.field);
}

void WriteKey(IniFile& ini, const Key& key, const AppSettings& settings) {
    std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                ini.SetValue(key.section, key.name, settings.*member);
            } else if constexpr (std::is_same_v<T, bool>) {
                ini.SetValueI(key.section, key.name, settings.*member ? 1 : 0);
            } else if constexpr (std::is_same_v<T, int>) {
                ini.SetValueI(key.section, key.name, settings.*member);
            } else {
                ini.SetValue(key.section, key.name, FormatHex(settings.*member));
            }
        },
        key.field);
}

std::size_t SectionSize(const IniFile& ini, const char* section) {
    for (const IniFile::Section& s : ini.Sections()) {
        if (s.name == section) return s.values.size();
    }
    return 0;
}

void ReadList(IniFile& ini, const ListKey& key, std::vector<std::string>& list) {
    // A count can only be honest up to the number of pairs in the section; a
    // larger one would otherwise fill memory with empty entries.
    const int count = ini.GetValueI(kDownload, key.countKey);
    const std::size_t limit = std::min<std::size_t>(count < 0 ? 0 : count,
                                                    SectionSize(ini, kDownload));
    list.clear();
    for (std::size_t i = 0; i < limit; ++i) {
        list.push_back(ini.GetValue(kDownload, key.itemPrefix + std::to_string(i)));
    }
}

void WriteList(IniFile& ini, const ListKey& key, const std::vector<std::string>& list) {
    if (list.empty()) return;
    ini.SetValueI(kDownload, key.countKey, static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        ini.SetValue(kDownload, key.itemPrefix + std::to_string(i), list[i]);
    }
}

std::string ExtensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

AppSettings::AppSettings() {
    uploadWhole = true;
    uploadDirectory = "c:";
    uploadFileName = "Upload.bin";
    uploadSize = 0x200000;
}

void AppSettings::ResetToDefaults() { *this = AppSettings{}; }

bool AppSettings::Load(const std::string& path) {
    IniFile ini;
    ini.SetPath(path);
    if (!ini.ReadFile()) return false;
    ReadKey(ini, kWorkingDirKey, *this);
    for (const Key& key : kKeys) ReadKey(ini, key, *this);
    for (const Key& key : kAddedFlags) ReadKey(ini, key, *this);
    for (const ListKey& key : kListKeys) ReadList(ini, key, this->*key.field);
    if (tryNumber == 0) tryNumber = 20;
    if (restrictDownloadPlace) downloadPlace = kPlaceInternalRam;
    return true;
}

bool AppSettings::Save(const std::string& path, std::string* error) const {
    IniFile ini;
    ini.SetPath(path);
    WriteKey(ini, kWorkingDirKey, *this);
    for (const ListKey& key : kListKeys) WriteList(ini, key, this->*key.field);
    for (const Key& key : kKeys) WriteKey(ini, key, *this);
    for (const Key& key : kAddedFlags) {
        if (this->*std::get<bool AppSettings::*>(key.field)) WriteKey(ini, key, *this);
    }
    if (ini.WriteFile()) return true;
    if (error) *error = ini.LastError();
    return false;
}

void AppSettings::SetWorkingDir(const std::string& dir) {
    workingDir = dir;
    if (dir.empty()) return;
    const bool listed = std::any_of(
        recentWorkingDirs.begin(), recentWorkingDirs.end(),
        [&](const std::string& d) { return ::strcasecmp(d.c_str(), dir.c_str()) == 0; });
    if (listed) return;
    while (recentWorkingDirs.size() >= kMaxRecentWorkingDirs) {
        recentWorkingDirs.erase(recentWorkingDirs.begin());
    }
    recentWorkingDirs.push_back(dir);
}

void AppSettings::RemoveQpbFiles() {
    std::erase_if(binFiles, [](const std::string& name) {
        return ::strcasecmp(ExtensionOf(name).c_str(), "qpb") == 0;
    });
}

}  // namespace ostrel
