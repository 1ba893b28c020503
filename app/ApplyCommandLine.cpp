#include "app/ApplyCommandLine.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ostrel {
namespace {

// The ";"-separated list of "-e"; empty pieces name no file.
std::vector<std::string> SplitSemicolonList(const std::string& text) {
    // For "a.e2p;;b.e2p" the pieces are 0 to 5, an empty one at 6 that is skipped, and 7 to 12;
    // begin then becomes 13, past the size of 12, and the loop ends.
    std::vector<std::string> files;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(';', begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) files.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return files;
}

bool ExtensionIs(const std::string& name, const char* extension) {
    // The last dot counts: "A.BIN" matches "bin", "a.bin.old" does not.
    const auto dot = name.rfind('.');
    return dot != std::string::npos && ::strcasecmp(name.c_str() + dot + 1, extension) == 0;
}

// A file opened from the desktop: its directory becomes the working
// directory and the file replaces the list that its extension names. A
// package archive (associated with the binary packages) is the binary.
void ApplyFullPathFile(const std::string& value, AppSettings& settings) {
    const std::optional<OpenedFile> file = OpenFullPathFile(value);
    if (!file) return;
    settings.SetWorkingDir(file->directory);
    if (file->list == OpenedFile::List::Binaries || ExtensionIs(file->name, "qpk")) settings.binFiles = {file->name};
    if (file->list == OpenedFile::List::Eeprom) settings.eepromFiles = {file->name};
    if (file->list == OpenedFile::List::Customization) settings.cusFiles = {file->name};
}

}  // namespace

std::optional<OpenedFile> OpenFullPathFile(const std::string& value) {
    const std::optional<std::string> path = ResolveExistingPath(value);
    if (!path) return std::nullopt;
    const auto slash = path->rfind('/');
    OpenedFile file{slash == 0 ? "/" : path->substr(0, slash), path->substr(slash + 1)};
    if (ExtensionIs(file.name, "bin") || ExtensionIs(file.name, "qpb"))
        file.list = OpenedFile::List::Binaries;
    else if (ExtensionIs(file.name, "e2p"))
        file.list = OpenedFile::List::Eeprom;
    else if (ExtensionIs(file.name, "cus"))
        file.list = OpenedFile::List::Customization;
    return file;
}

std::optional<std::string> ResolveExistingPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    // Links are followed, so the extension later judged is that of the target, not of the link.
    // Errors come back in ec instead of being thrown.
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    return resolved.string();
}

CommandLineEffects ApplyCommandLine(const CommandLineParser& cmd, AppSettings& settings, const std::string& moduleDir) {
    CommandLineEffects effects;
    // An option with a value changes nothing when its value is empty.
    auto valueOf = [&](const char* name) -> std::optional<std::string> {
        std::string value = cmd.Value(name);
        if (value.empty()) return std::nullopt;
        return value;
    };
    // Flags can only switch a setting on.
    auto flag = [&](const char* name, bool& setting) {
        if (cmd.Has(name)) setting = true;
    };

    if (auto v = valueOf("-r")) settings.rate = *v;
    if (auto v = valueOf("-BIN")) settings.binFiles = {*v};
    if (auto v = valueOf("-PATH")) settings.SetWorkingDir(*v == "." ? moduleDir : *v);
    if (auto v = valueOf("-e")) settings.eepromFiles = SplitSemicolonList(*v);
    if (auto v = valueOf("-RAM")) {
        settings.binFiles = {*v};
        settings.downloadPlace = kPlaceExternalRam;
    }
    if (auto v = valueOf("-INTRAM")) {
        settings.binFiles = {*v};
        settings.downloadPlace = kPlaceInternalRam;
    }
    if (auto v = valueOf("-L")) {
        settings.startAddress = static_cast<std::uint32_t>(std::strtoul(v->c_str(), nullptr, 16));
    }
    flag("-NoWarnings", settings.disableWarnings);
    flag("-Reset", settings.reset);
    flag("-EraseAll", settings.eraseWholeFlash);
    flag("-EraseObj", settings.eraseObjects);
    flag("-Verify", settings.verify);
    if (cmd.Has("-C")) {
        effects.simultaneous = true;
        const std::string count = cmd.Value("-C");
        char* end = nullptr;
        effects.simultaneousPorts = static_cast<int>(std::strtol(count.c_str(), &end, 10));
        effects.simultaneousIsNumber = !count.empty() && *end == '\0';
    }
    if (cmd.Has("-Ports")) effects.portList = cmd.Value("-Ports");
    if (cmd.Has("-Station")) effects.stationModules = std::max(0, std::atoi(cmd.Value("-Station").c_str()));
    if (auto v = valueOf("-COM")) settings.port = *v;
    if (auto v = valueOf("-FullPathFile")) ApplyFullPathFile(*v, settings);
    flag("-AutoStart", settings.autoStart);
    flag("-AutoQuit", settings.autoQuit);
    flag("-Beep", settings.beep);
    flag("-NoBanner", settings.noBanner);
    flag("-LeaveLatencyAlone", settings.leaveLatencyAlone);
    // Tested in this order, so Hide wins over Minimize, Minimize over Normal.
    if (cmd.Has("-Normal")) settings.displayOnStartUp = kDisplayNormal;
    if (cmd.Has("-Minimize")) settings.displayOnStartUp = kDisplayMinimized;
    if (cmd.Has("-Hide")) settings.displayOnStartUp = kDisplayHidden;
    if (cmd.Has("-Embedding")) {
        effects.automation = true;
        effects.registerServer = true;
        settings.displayOnStartUp = kDisplayHidden;
    }
    if (cmd.Has("-regserver")) {
        effects.registerServer = true;
        effects.endAtOnce = true;
    }
    if (cmd.Has("-unregserver")) {
        effects.unregisterServer = true;
        effects.endAtOnce = true;
    }
    effects.console = cmd.Has("-Console");
    return effects;
}

}  // namespace ostrel
