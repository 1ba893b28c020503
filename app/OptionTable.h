// Every option of the program in one table: the parser knows its names from
// it, the warnings check values against it, and the help text and the manual
// page are written from it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ostrel {

class CommandLineParser;

// What an option's value must look like.
enum class OptionValue { Flag, Decimal, Hexadecimal, Text };

enum class OptionGroup { Ports, Files, Erase, Rates, Behaviour, Window, Journal, Console };

struct OptionSpec {
    std::string_view name;
    OptionValue value;
    std::string_view valueName;  // how the help text names the value
    OptionGroup group;
    std::string_view meaning;  // one line
};

std::span<const OptionSpec> Options();

// The row of an option name (case-sensitive), or null: in ostrel's table, or
// in another program's.
const OptionSpec* FindOption(std::string_view name);
const OptionSpec* FindOption(std::span<const OptionSpec> table, std::string_view name);

// The heading of a group in the help text.
std::string_view GroupTitle(OptionGroup group);

// Options that only the console knows: ignored by the window program.
inline constexpr std::string_view kStrictOption = "-Strict";
inline constexpr std::string_view kSaveSettingsOption = "-SaveSettings";
inline constexpr std::string_view kJsonOption = "-Json";
inline constexpr std::string_view kListPortsOption = "--list-ports";
inline constexpr std::string_view kTimingOption = "-Timing";

// Options that give a console run a purpose other than a download, so that
// it may end without starting a job: registration, saving the settings (and
// any command that only lists or reports goes here too).
inline constexpr const char* kNoStartOption = "-AutoStart (or the AutoStart setting) and -C are not given";
inline constexpr std::string_view kPurposeOptions[] = {"-regserver", "-unregserver", kSaveSettingsOption};
bool IsPurposeOption(std::string_view name);
bool HasPurposeOption(const CommandLineParser& commandLine);

// The line of a console run that started no download: why, and how to
// start one with `program`.
std::string NoDownloadLine(std::string_view program, const std::string& why);

// True for "--help", "-h", "-?", "-help"; "--version".
bool IsHelpOption(std::string_view name);
bool IsVersionOption(std::string_view name);

}  // namespace ostrel
