/*
 * Reads the command line against the classic option table, then lays what it found over settings
 * that already hold values. Parsing and applying are separate calls, with the parser object
 * carrying the options between them. What is not a setting, such as the station's size or console
 * mode, goes back to the caller as effects. Options are applied in the order of the code, not of
 * the command line, so a later step overrides an earlier one.
 */
#include "classic/app/ClassicCommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "app/ApplyCommandLine.h"
#include "classic/app/ClassicOptionTable.h"

namespace ostrel::classic {
namespace {

// The directory is taken over in any case; the file name replaces the whole list it belongs to,
// and the other lists stay as they are.
void ApplyOpenedFile(const OpenedFile& file, ClassicSettings& settings) {
    settings.SetWorkingDir(file.directory);
    if (file.list == OpenedFile::List::Binaries) settings.binFiles = {file.name};
    if (file.list == OpenedFile::List::Eeprom) settings.eepromFiles = {file.name};
    if (file.list == OpenedFile::List::Customization) settings.cusFiles = {file.name};
}

}  // namespace

CommandLineParser ParseClassicCommandLine(const std::vector<std::string>& args) {
    CommandLineParser parser(ClassicOptions());
    parser.Parse(args);
    return parser;
}

ClassicCommandLineEffects ApplyClassicCommandLine(const CommandLineParser& cmd, ClassicSettings& settings,
                                                  const std::string& moduleDir) {
    ClassicCommandLineEffects effects;
    // An option with a value changes nothing when its value is empty.
    const auto valueOf = [&](const char* name) -> std::optional<std::string> {
        std::string value = cmd.Value(name);
        if (value.empty()) return std::nullopt;
        return value;
    };
    // Flags can only switch a setting on.
    const auto flag = [&](const char* name, bool& setting) {
        if (cmd.Has(name)) setting = true;
    };

    if (auto v = valueOf("-r")) settings.rate = *v;
    if (auto v = valueOf("-BIN")) settings.binFiles = {*v};
    // A single dot means the module's directory here, not the process's current one.
    if (auto v = valueOf("-PATH")) settings.SetWorkingDir(*v == "." ? moduleDir : *v);
    if (auto v = valueOf("-e")) settings.eepromFiles = {*v};
    // Comes after -BIN and fills the same list, so its file wins when both are given.
    if (auto v = valueOf("-RAM")) {
        settings.binFiles = {*v};
        settings.downloadPlace = DownloadPlace::ExternalRam;
    }
    // Read as hexadecimal with or without 0x: 10000 is 65536.
    if (auto v = valueOf("-L"))
        settings.startAddress = static_cast<std::uint32_t>(std::strtoul(v->c_str(), nullptr, 16));
    flag("-Reset", settings.reset);
    flag("-EraseAll", settings.eraseWholeFlash);
    flag("-EraseObj", settings.eraseObjects);
    if (cmd.Has("-C")) {
        effects.simultaneous = true;
        effects.simultaneousPorts = std::atoi(cmd.Value("-C").c_str());
    }
    // A negative count becomes 0, and so does text that is not a number.
    if (cmd.Has("-Station")) effects.stationModules = std::max(0, std::atoi(cmd.Value("-Station").c_str()));
    if (cmd.Has("-Ports")) effects.portList = cmd.Value("-Ports");
    if (auto v = valueOf("-COM")) settings.port = *v;
    // Has to follow -PATH, -BIN and -e, whose directory and lists it may replace. If no file comes
    // back, nothing changes.
    if (auto v = valueOf("-FullPathFile")) {
        if (const std::optional<OpenedFile> file = OpenFullPathFile(*v)) ApplyOpenedFile(*file, settings);
    }
    flag("-AutoStart", settings.autoStart);
    flag("-AutoQuit", settings.autoQuit);
    flag("-Beep", settings.beep);
    flag("-NoBanner", settings.noBanner);
    // Tested in this order, so Hide wins over Minimize, Minimize over Normal.
    if (cmd.Has("-Normal")) settings.displayOnStartUp = 0;
    if (cmd.Has("-Minimize")) settings.displayOnStartUp = 1;
    if (cmd.Has("-Hide")) settings.displayOnStartUp = 2;
    effects.console = cmd.Has("-Console");
    effects.serve = cmd.Has(std::string(kServeOption));
    return effects;
}

}  // namespace ostrel::classic
