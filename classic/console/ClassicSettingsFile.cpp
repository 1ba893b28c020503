/*
 * Builds a ClassicJob by starting from its defaults and laying the values of the ini file over
 * them. Most scalar fields change only when their key holds something, while the file lists, the
 * addresses and the download place are assigned whatever the file says. The order matters at the
 * end, where one key overrides the download place read earlier.
 */
#include "classic/console/ClassicSettingsFile.h"

#include <cstdlib>

#include "settings/IniFile.h"

namespace ostrel::classic {
namespace {

constexpr const char* kDownload = "Download";
constexpr const char* kAdvanced = "Advanced";

// Reads base 16 with or without a 0x prefix, so "200000" gives 0x200000. The fallback serves empty
// text only: text without hexadecimal digits gives 0.
std::uint32_t Hex(const std::string& text, std::uint32_t fallback) {
    if (text.empty()) return fallback;
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

// A count of 2 with the prefix "Bin File #" reads "Bin File #0" and "Bin File #1". A zero or
// negative count gives an empty list, and 1000 entries is the ceiling whatever the file claims.
std::vector<std::string> List(IniFile& ini, const std::string& countKey, const std::string& prefix) {
    std::vector<std::string> list;
    const int count = ini.GetValueI(kDownload, countKey);
    for (int i = 0; i < count && i < 1000; ++i) list.push_back(ini.GetValue(kDownload, prefix + std::to_string(i)));
    return list;
}

}  // namespace

ClassicJob LoadClassicJob(const std::string& iniPath) {
    ClassicJob job;
    IniFile ini;
    ini.SetPath(iniPath);
    if (!ini.ReadFile()) return job;
    // An empty value counts as absent, so the file cannot blank a field that has a default.
    const auto text = [&](const char* section, const char* key, std::string& field) {
        if (const std::string value = ini.GetValue(section, key); !value.empty()) field = value;
    };
    // The text is tested first to tell a missing key, which keeps the default, from a written 0,
    // which clears the flag.
    const auto flag = [&](const char* section, const char* key, bool& field) {
        if (!ini.GetValue(section, key).empty()) field = ini.GetValueI(section, key) != 0;
    };
    text(kDownload, "Working Dir", job.workingDirectory);
    text(kDownload, "Port Number", job.portName);
    text(kDownload, "Rate", job.rate);
    job.binaries = List(ini, "Bin Files Number", "Bin File #");
    job.eepromFiles = List(ini, "E2p Files Number", "E2p File #");
    job.customizationFiles = List(ini, "Cus Files Number", "Cus File #");
    flag(kDownload, "Erase Corvane Binary", job.eraseFirmwareBinary);
    flag(kDownload, "Erase Customization Binary", job.eraseCustomizationBinary);
    flag(kDownload, "Erase Objects", job.eraseObjects);
    flag(kDownload, "Erase Customization Files", job.eraseCustomizationFiles);
    job.startAddress = Hex(ini.GetValue(kDownload, "Start Address"), 0);
    flag(kDownload, "Reset", job.reset);
    job.downloadPlace = static_cast<DownloadPlace>(ini.GetValueI(kAdvanced, "Download Place"));
    flag(kAdvanced, "Erase Whole FLASH", job.eraseWholeFlash);
    flag(kAdvanced, "Send FF", job.sendFF);
    flag(kAdvanced, "Do Not Send Terminal Data", job.noTerminalData);
    // Tested as text because 0 is accepted as a CPU type here, unlike the try number below, where
    // 0 keeps the default.
    if (!ini.GetValue(kAdvanced, "CPU Type").empty()) job.cpuType = ini.GetValueI(kAdvanced, "CPU Type");
    flag(kAdvanced, "Upload", job.upload);
    text(kAdvanced, "Upload File Directory", job.uploadDirectory);
    text(kAdvanced, "Upload File Name", job.uploadFileName);
    job.uploadStartAddress = Hex(ini.GetValue(kAdvanced, "Upload Start Address"), 0);
    job.uploadSize = Hex(ini.GetValue(kAdvanced, "Upload Size"), 0x200000);
    if (const int tries = ini.GetValueI(kAdvanced, "Try Number"); tries != 0) job.tryNumber = tries;
    // Must stay after the read of "Download Place", which would otherwise overwrite the forced
    // Flash.
    if (ini.GetValueI(kAdvanced, "Disable RAM Radio Buttons") != 0) job.downloadPlace = DownloadPlace::Flash;
    return job;
}

}  // namespace ostrel::classic
