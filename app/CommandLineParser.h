// Splits the program's arguments into options and their values.
//
// An argument is an option when it is longer than one character and starts
// with "/" or with "-" not followed by a digit ("/x" is stored as "-x"). An
// option takes the next argument as its value unless that is an option too;
// later non-option arguments join the value list of the latest option. Only
// the first occurrence of an option counts. Names are case-sensitive.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace ostrel {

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
