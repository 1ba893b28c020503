/*
 * Turns the command line into changes on a given job. Split first sorts the arguments into a map
 * of options and values, collecting warnings and usage errors in the ClassicRun.
 * ApplyClassicCommandLine then looks the options up in a fixed order, so the order in which they
 * were typed does not decide which one wins. Options that are absent leave the job's values as
 * they came in.
 */
#include "classic/console/ClassicCommandLine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <string_view>

namespace ostrel::classic {
namespace {

constexpr std::array<std::string_view, 9> kValueOptions{"-r", "-BIN", "-PATH", "-e", "-RAM",
                                                        "-L", "-C", "-COM", "-FullPathFile"};
constexpr std::array<std::string_view, 13> kFlags{"-Reset", "-EraseAll", "-EraseObj", "-AutoStart", "-AutoQuit",
                                                  "-Beep", "-NoBanner", "-Normal", "-Minimize", "-Hide",
                                                  "-Console", "--help", "--version"};

// A lone "-" and a dash followed by a digit, such as "-5", are not options, so they can serve as
// values.
bool IsOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && !std::isdigit(static_cast<unsigned char>(arg[1]));
}

bool Known(const auto& names, const std::string& arg) {
    return std::find(names.begin(), names.end(), arg) != names.end();
}

// Option name → its value (empty for flags); the first occurrence counts.
std::map<std::string, std::string> Split(const std::vector<std::string>& args, ClassicRun& run) {
    std::map<std::string, std::string> options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!IsOption(arg)) {
            run.warnings.push_back("argument \"" + arg + "\" follows no option and is ignored");
            continue;
        }
        std::string value;
        if (Known(kValueOptions, arg)) {
            // The index is not advanced here: in "-BIN -Reset", -BIN is reported as lacking its
            // value and -Reset is still read as an option.
            if (i + 1 >= args.size() || IsOption(args[i + 1])) {
                run.usageError = "option " + arg + " needs a value";
                continue;
            }
            value = args[++i];
        } else if (!Known(kFlags, arg)) {
            run.warnings.push_back("unknown option " + arg + " is ignored");
            continue;
        }
        // emplace leaves an existing key alone, so "-r 9600 -r 115200" keeps 9600.
        options.emplace(arg, value);
    }
    return options;
}

bool ParseHex(std::string text, std::uint32_t& value) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.erase(0, 2);
    // Eight hex digits are the most that fit 32 bits, so "0x00200000" is accepted and "100000000"
    // refused. Checking the digits first also means stoul has no reason to throw.
    if (text.empty() || text.size() > 8 || !std::all_of(text.begin(), text.end(), ::isxdigit)) return false;
    value = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    return true;
}

void FullPathFile(ClassicJob& job, const std::string& value, ClassicRun& run) {
    std::error_code error;
    // Resolves symbolic links, so the directory and name below are those of the target, and fails
    // if the file does not exist.
    const auto path = std::filesystem::canonical(value, error);
    if (error) {
        run.warnings.push_back("-FullPathFile \"" + value + "\" does not exist and is ignored");
        return;
    }
    job.workingDirectory = path.parent_path().string();
    std::string extension = path.extension().string();
    // Lower case serves the comparison only: "FW.BIN" matches ".bin" but is stored as "FW.BIN".
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string name = path.filename().string();
    // Only the list matching the extension is replaced; with any other extension just the working
    // directory changes.
    if (extension == ".bin" || extension == ".qpb") job.binaries = {name};
    if (extension == ".e2p") job.eepromFiles = {name};
    if (extension == ".cus") job.customizationFiles = {name};
}

}  // namespace

ClassicRun ApplyClassicCommandLine(ClassicJob job, const std::vector<std::string>& args,
                                   const std::string& moduleDirectory) {
    ClassicRun run;
    const auto options = Split(args, run);
    const auto has = [&](const char* name) { return options.count(name) != 0; };
    const auto value = [&](const char* name) { return has(name) ? options.at(name) : std::string(); };
    run.help = has("--help");
    run.version = has("--version");
    if (has("-r")) job.rate = value("-r");
    if (has("-BIN")) job.binaries = {value("-BIN")};
    if (has("-PATH")) job.workingDirectory = value("-PATH") == "." ? moduleDirectory : value("-PATH");
    if (has("-e")) job.eepromFiles = {value("-e")};
    // Applied after -BIN, so when both are given the -RAM file replaces the -BIN file.
    if (has("-RAM")) {
        job.binaries = {value("-RAM")};
        job.downloadPlace = DownloadPlace::ExternalRam;
    }
    // On failure startAddress keeps its old value and the caller learns of it through usageError.
    if (has("-L") && !ParseHex(value("-L"), job.startAddress)) {
        run.usageError = "-L needs a hexadecimal address, not \"" + value("-L") + "\"";
    }
    // These flags can only switch a setting on; one that is already true in the job stays true.
    job.reset = job.reset || has("-Reset");
    job.eraseWholeFlash = job.eraseWholeFlash || has("-EraseAll");
    job.eraseObjects = job.eraseObjects || has("-EraseObj");
    // atoi yields 0 for text that does not start with a number.
    if (has("-C")) run.simultaneousPorts = std::atoi(value("-C").c_str());
    if (has("-COM")) job.portName = value("-COM");
    // Comes last, so its directory overrides -PATH and its file overrides the one from -BIN, -RAM
    // or -e of the same kind.
    if (has("-FullPathFile")) FullPathFile(job, value("-FullPathFile"), run);
    run.job = std::move(job);
    return run;
}

}  // namespace ostrel::classic
