// Splits the program's arguments into options and their values.
//
// An argument is an option when it is longer than one character and starts
// with "-" not followed by a digit, or with "/" followed by the name of one
// of the program's options ("/NoBanner" is "-NoBanner"). Any other word that
// starts with "/" is an absolute path, hence a value. An option takes the next argument as its value unless that is an option too;
// later non-option arguments join the value list of the latest option. Only
// the first occurrence of an option counts. Names are case-sensitive.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Every option the program knows, in the order it applies them.
inline constexpr std::array<std::string_view, 25> kOptionNames{
    "-r", "-BIN", "-PATH", "-e", "-RAM", "-INTRAM", "-L", "-NoWarnings", "-Reset",
    "-EraseAll", "-EraseObj", "-C", "-COM", "-FullPathFile", "-AutoStart", "-AutoQuit",
    "-Beep", "-NoBanner", "-Normal", "-Minimize", "-Hide", "-Embedding", "-regserver",
    "-unregserver", "-Console"};

class CommandLineParser {
public:
    // The arguments after the program name. Returns the number of distinct
    // options.
    std::size_t Parse(const std::vector<std::string>& args);
    std::size_t Parse(int argc, const char* const* argv);

    bool Has(const std::string& name) const;
    // "" when the option is absent or has fewer values.
    std::string Value(const std::string& name, std::size_t index = 0) const;

private:
    std::map<std::string, std::vector<std::string>> options_;
};

}  // namespace ostrel
