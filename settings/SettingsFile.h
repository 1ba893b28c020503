// Reading a settings file that the user may have edited, or that another
// user owns. A file that exists but cannot be read, or holds anything but
// sections and name=value lines, is not one this program wrote or could
// have: it leaves the defaults and must never be replaced by a save, as
// what it holds would be lost.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "settings/IniFile.h"

namespace ostrel {

struct SettingsFileStatus {
    enum class State { Missing, Read, Unparsable };
    State state = State::Missing;
    std::string problem;  // Unparsable: the file, the line and what was expected, or why it cannot be read

    bool MayBeReplaced() const { return state != State::Unparsable; }
    explicit operator bool() const { return state == State::Read; }
};

// Reads `path` into `ini` when it is a file of sections and pairs.
SettingsFileStatus ReadSettingsFile(const std::string& path, IniFile& ini);

// Saves the settings loaded from `path` with `save` (which says why it
// failed), unless loading found the file not to be one to replace. Returns
// why nothing was saved, or nothing when the save was made.
using SettingsSave = std::function<bool(std::string* error)>;
std::optional<std::string> SaveOverSettingsFile(const SettingsFileStatus& loaded, const std::string& path,
                                                const SettingsSave& save);

}  // namespace ostrel
