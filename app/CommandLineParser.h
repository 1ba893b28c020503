// Splits the program's arguments into options and their values.
//
// An argument is an option when it is longer than one character and starts
// with "-" not followed by a digit, or with "/" followed by the name of one
// of the program's options ("/NoBanner" is "-NoBanner"). Any other word that
// starts with "/" is an absolute path, hence a value. An option takes the next argument as its value unless that is an
// option too; later non-option arguments join the value list of the latest option. Only the first occurrence of an
// option counts. Names are case-sensitive.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/OptionTable.h"

namespace ostrel {

class CommandLineParser {
public:
    // `table`: the program's options, which "/name" may spell (ostrel's by
    // default).
    explicit CommandLineParser(std::span<const OptionSpec> table = Options()) : table_(table) {}

    // The arguments after the program name. Returns the number of distinct
    // options.
    std::size_t Parse(const std::vector<std::string>& args);
    std::size_t Parse(int argc, const char* const* argv);

    bool Has(const std::string& name) const;
    // "" when the option is absent or has fewer values.
    std::string Value(const std::string& name, std::size_t index = 0) const;

    // Every option given, with its values.
    const std::map<std::string, std::vector<std::string>>& All() const { return options_; }
    // Words before the first option: no option takes them.
    const std::vector<std::string>& Unclaimed() const { return unclaimed_; }

private:
    bool IsOption(const std::string& arg) const;

    std::span<const OptionSpec> table_;
    std::map<std::string, std::vector<std::string>> options_;
    std::vector<std::string> unclaimed_;
};

}  // namespace ostrel
