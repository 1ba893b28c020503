/*
 * Moves the classic settings between Ostrel.ini, the settings record and a download job. One
 * layout, kLayout, ties each key to its field and serves both Load and Save, so a key is read and
 * written under the same name. Load first checks the text line by line and fills the record only
 * when that succeeds, then corrects two values. ToJob copies the fields a download needs into a
 * ClassicJob.
 */
#include "classic/app/ClassicSettings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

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

// The working directory comes first, then the file lists, then kKeys. A new plain setting needs
// only its field and a row in kKeys to be both loaded and saved.
const IniLayout<ClassicSettings, DownloadPlace> kLayout{
    {kDownload, "Working Dir", &ClassicSettings::workingDir}, FileListKeys<ClassicSettings>(), kKeys};

// Why an existing file is not one this program wrote or could have: it
// cannot be read, holds a NUL byte, or has a line that is neither a
// "[section]" nor a "name=value" pair. Empty when it is fine.
std::string ParseProblem(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in || in.bad()) return "\"" + path + "\" cannot be read: " + std::strerror(errno);
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        // The file is opened in binary mode, so a CRLF file keeps its '\r' here; "[General]\r"
        // would otherwise fail the test for a closing bracket.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = "\"" + path + "\" line " + std::to_string(number);
        if (line.find('\0') != std::string::npos) return where + " holds a NUL byte: it is not a settings file";
        // The size test comes first because front() and back() must not be called on an empty
        // line.
        const bool section = line.size() >= 2 && line.front() == '[' && line.back() == ']';
        // Blank lines pass, and so does "Rate=" with nothing after it. Any other line without '='
        // is refused, even one meant as a remark.
        if (!line.empty() && !section && line.find('=') == std::string::npos)
            return where + " is neither a [section] nor a name=value pair";
    }
    return "";
}

}  // namespace

SettingsFileStatus ClassicSettings::Load(const std::string& path) {
    IniFile ini;
    ini.SetPath(path);
    std::error_code error;
    // With no file the fields keep their defaults and the state stays Missing, which still lets a
    // later save create it.
    if (!std::filesystem::exists(path, error)) return {};
    // ReadFile runs only if ParseProblem found nothing, so an empty problem inside the block means
    // that ReadFile failed and LastError has the reason. Both failures return before any field has
    // changed.
    if (std::string problem = ParseProblem(path); !problem.empty() || !ini.ReadFile()) {
        if (problem.empty()) problem = "\"" + path + "\" cannot be read: " + ini.LastError();
        return {SettingsFileStatus::State::Unparsable, problem};
    }
    ReadIniRecord(ini, kLayout, *this);
    // A file without the "Try Number" key also yields 0, so it ends up with 20 as well.
    if (tryNumber == 0) tryNumber = kDefaultTryNumber;
    // Has to follow ReadIniRecord, which would otherwise overwrite the forced value with the
    // stored "Download Place".
    if (disableRamRadioButtons) downloadPlace = DownloadPlace::Flash;
    return {SettingsFileStatus::State::Read, ""};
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
