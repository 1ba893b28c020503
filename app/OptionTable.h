// Every option of the program in one table: the parser knows its names from
// it, the warnings check values against it, and the help text and the manual
// page are written from it.
#pragma once

#include <span>
#include <string_view>

namespace ostrel {

// What an option's value must look like.
enum class OptionValue { Flag, Decimal, Hexadecimal, Text };

enum class OptionGroup { Ports, Files, Erase, Rates, Behaviour, Window, Journal, Console };

struct OptionSpec {
    std::string_view name;
    OptionValue value;
    std::string_view valueName;  // how the help text names the value
    OptionGroup group;
    std::string_view meaning;    // one line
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
inline constexpr std::string_view kTimingOption = "-Timing";

// True for "--help", "-h", "-?", "-help"; "--version".
bool IsHelpOption(std::string_view name);
bool IsVersionOption(std::string_view name);

}  // namespace ostrel
