// `--journal`: prints the journal and ends, touching no port. It takes its
// own options: --last N, --since DATE, --port PORT, --failed, --csv, -Json
// and -Journal FILE; anything else is a usage error.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ostrel {

inline constexpr const char* kJournalCommand = "--journal";

// The exit status of the listing when `args` (without the program name)
// ask for it: 0 printed, 1 the journal could not be read, 2 a usage error.
// Nothing when they do not.
std::optional<int> RunJournalCommand(const std::vector<std::string>& args, const std::string& defaultPath,
                                     std::ostream& out, std::ostream& err, const std::string& program = "ostrel");

}  // namespace ostrel
