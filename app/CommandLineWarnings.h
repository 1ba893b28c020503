// What is wrong with a command line, one sentence per problem: unknown
// options (with the nearest known name), values that are not what the option
// takes, words that no option takes. The options keep their effect; the
// console shows these lines, and "-Strict" makes any of them fatal.
#pragma once

#include <string>
#include <vector>

#include "app/CommandLineParser.h"
#include "app/OptionTable.h"

namespace ostrel {

// `table`: the program's options (ostrel's by default).
std::vector<std::string> CommandLineWarnings(const CommandLineParser& commandLine,
                                             std::span<const OptionSpec> table = Options());

}  // namespace ostrel
