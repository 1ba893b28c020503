#include "classic/app/ClassicSettings.h"

#include "settings/AppSettings.h"
#include "settings/IniRecord.h"

namespace ostrel::classic {
namespace {

constexpr const char* kDownload = "Download";
constexpr const char* kGeneral = "General";
constexpr const char* kAdvanced = "Advanced";
constexpr int kDefaultTryNumber = 20;

using Key = IniKey<ClassicSettings, DownloadPlace>;

// Every other key, in the order of the file.
const Key kKeys[] = {
    {kDownload, "Port Number", &ClassicSettings::port},
    {kDownload, "Rate", &ClassicSettings::rate},
    {kDownload, "Erase Corvane Binary", &ClassicSettings::eraseFirmwareBinary},
    {kDownload, "Erase Customization Binary", &ClassicSettings::eraseCustomizationBinary},
    {kDownload, "Erase Objects", &ClassicSettings::eraseObjects},
    {kDownload, "Erase Customization Files", &ClassicSettings::eraseCustomizationFiles},
    {kDownload, "Start Address", &ClassicSettings::startAddress},
    {kDownload, "Reset", &ClassicSettings::reset},
    {kGeneral, "AutoStart", &ClassicSettings::autoStart},
    {kGeneral, "AutoQuit", &ClassicSettings::autoQuit},
    {kGeneral, "Beep", &ClassicSettings::beep},
    {kGeneral, "No Banner Display", &ClassicSettings::noBanner},
    {kGeneral, "Display On StartUp", &ClassicSettings::displayOnStartUp},
    {kGeneral, "Bin Association", &ClassicSettings::binAssociation},
    {kGeneral, "Qpb Association", &ClassicSettings::qpbAssociation},
    {kGeneral, "E2p Association", &ClassicSettings::e2pAssociation},
    {kGeneral, "Cus Association", &ClassicSettings::cusAssociation},
    {kAdvanced, "Download Place", &ClassicSettings::downloadPlace},
    {kAdvanced, "Erase Whole FLASH", &ClassicSettings::eraseWholeFlash},
    {kAdvanced, "Send FF", &ClassicSettings::sendFF},
    {kAdvanced, "Do Not Send Terminal Data", &ClassicSettings::noTerminalData},
    {kAdvanced, "CPU Type", &ClassicSettings::cpuType},
    {kAdvanced, "Upload", &ClassicSettings::upload},
    {kAdvanced, "Upload File Directory", &ClassicSettings::uploadDirectory},
    {kAdvanced, "Upload File Name", &ClassicSettings::uploadFileName},
    {kAdvanced, "Upload Start Address", &ClassicSettings::uploadStartAddress},
    {kAdvanced, "Upload Size", &ClassicSettings::uploadSize},
    {kAdvanced, "Disable Warning", &ClassicSettings::disableWarning},
    {kAdvanced, "Try Number", &ClassicSettings::tryNumber},
    {kAdvanced, "Disable RAM Radio Buttons", &ClassicSettings::disableRamRadioButtons},
};

// A switch this program added to the file: written only when on, so that a
// file of the other keys stays as it always was.
const Key kAddedSwitches[] = {
    {kAdvanced, "Station mode", &ClassicSettings::stationMode},
};

const IniLayout<ClassicSettings, DownloadPlace> kLayout{
    {kDownload, "Working Dir", &ClassicSettings::workingDir}, FileListKeys<ClassicSettings>(), kKeys, kAddedSwitches};

}  // namespace

SettingsFileStatus ClassicSettings::Load(const std::string& path) {
    IniFile ini;
    const SettingsFileStatus status = ReadSettingsFile(path, ini);
    if (!status) return status;
    ReadIniRecord(ini, kLayout, *this);
    if (tryNumber == 0) tryNumber = kDefaultTryNumber;
    if (disableRamRadioButtons) downloadPlace = DownloadPlace::Flash;
    return status;
}

bool ClassicSettings::Save(const std::string& path, std::string* error) const {
    return WriteIniRecord(path, kLayout, *this, error);
}

void ClassicSettings::SetWorkingDir(const std::string& dir) {
    workingDir = dir;
    // Passes 5 as the limit for the recent list, from kMaxRecentWorkingDirs.
    RememberWorkingDir(recentWorkingDirs, dir, kMaxRecentWorkingDirs);
}

// Copied field by field: a download setting added to both structs must be added here too, or the
// job silently keeps its own default. Settings that only concern the program, such as autoQuit,
// beep and the file associations, are left out.
ClassicJob ClassicSettings::ToJob() const {
    ClassicJob job;
    job.workingDirectory = workingDir;
    job.portName = port;
    // Passed on as text, unchecked; StartCheckMessage is where an empty or non-numeric rate is
    // refused.
    job.rate = rate;
    job.binaries = binFiles;
    job.eepromFiles = eepromFiles;
    job.customizationFiles = cusFiles;
    job.eraseFirmwareBinary = eraseFirmwareBinary;
    job.eraseCustomizationBinary = eraseCustomizationBinary;
    job.eraseObjects = eraseObjects;
    job.eraseCustomizationFiles = eraseCustomizationFiles;
    job.startAddress = startAddress;
    job.reset = reset;
    job.downloadPlace = downloadPlace;
    job.eraseWholeFlash = eraseWholeFlash;
    job.sendFF = sendFF;
    job.noTerminalData = noTerminalData;
    job.cpuType = cpuType;
    job.upload = upload;
    job.uploadDirectory = uploadDirectory;
    job.uploadFileName = uploadFileName;
    job.uploadStartAddress = uploadStartAddress;
    job.uploadSize = uploadSize;
    job.tryNumber = tryNumber;
    return job;
}

}  // namespace ostrel::classic
