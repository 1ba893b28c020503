// The persistent settings of the program, kept in the settings file next to
// the executable. Loaded once at start-up, changed by the command line and
// the pages, saved whole at shutdown.
//
// The fields are plain members with their defaults; the few that follow a
// rule (the working directory, the binary list) have methods.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/JobOptions.h"
#include "settings/SettingsFile.h"

namespace ostrel {

inline constexpr const char* kSettingsFileName = "Ostrel.ini";

// How the window shows at start-up.
enum DisplayOnStartUp : int { kDisplayNormal = 0, kDisplayMinimized = 1, kDisplayHidden = 2 };

// The job choices (erase, place, upload) come from the shared record; the
// settings start with their own defaults for the upload.
struct AppSettings : JobOptions {
    AppSettings();

    // Section Download
    std::string workingDir = "c:";
    std::string port = "COM1";
    std::string rate = "115200";
    // Section General
    bool autoStart = false;
    bool autoQuit = false;
    bool beep = true;
    bool flashWindow = false;
    bool raiseWindow = false;
    bool noBanner = false;
    int displayOnStartUp = kDisplayNormal;
    bool binAssociation = false;
    bool qpbAssociation = false;
    bool e2pAssociation = false;
    bool cusAssociation = false;
    bool vigilAwareness = false;
    // Section Advanced (and "CPU Type" in Download)
    int cpuType = 0;  // a row of the CPU model list
    bool disableWarnings = false;
    int tryNumber = 20;
    bool restrictDownloadPlace = false;
    // A window start flashes one module after another until stopped.
    bool stationMode = false;
    // Lists (section Download)
    std::vector<std::string> recentWorkingDirs;
    std::vector<std::string> binFiles;
    std::vector<std::string> eepromFiles;
    std::vector<std::string> cusFiles;

    static constexpr std::size_t kMaxRecentWorkingDirs = 5;

    void ResetToDefaults();

    bool operator==(const AppSettings&) const = default;

    // Reads the file. A file that is missing, cannot be read or does not
    // parse leaves every field as it is (the status says which, and why);
    // in a file that is read, a missing key reads as "" or 0, not as its
    // default.
    SettingsFileStatus Load(const std::string& path);

    // Rewrites the file from scratch. On failure `error` says why and the
    // result is false.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    // The working directory becomes `dir`, which also enters the recent list
    // unless it is empty or already there (letter case ignored); the oldest
    // entry leaves a full list.
    void SetWorkingDir(const std::string& dir);

    // Drops every binary whose extension is "qpb" (any letter case).
    void RemoveQpbFiles();
};

// Adds `dir` to a list of recent working directories unless it is empty or
// already there (letter case ignored); the oldest entry leaves a full list.
void RememberWorkingDir(std::vector<std::string>& recent, const std::string& dir,
                        std::size_t limit = AppSettings::kMaxRecentWorkingDirs);

}  // namespace ostrel
