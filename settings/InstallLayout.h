// Where a program finds its files. OSTREL_HOME names one directory for
// everything. A program run from its build tree keeps everything beside
// itself. An installed one (<prefix>/bin with <prefix>/share/ostrel beside
// it) cannot write there: it reads its data from <prefix>/share/ostrel
// (ostrel-classic: <prefix>/share/ostrel/classic) and keeps what it writes
// or the user edits in $XDG_CONFIG_HOME/<program>. A data file that the user
// puts into that configuration directory (the module maker's own
// builtins.qpf or RAM programs) is read in place of the packaged one.
#pragma once

#include <string>

namespace ostrel {

// Settings, the port map and the result files; created when missing.
std::string ConfigDirectory(const std::string& program = "ostrel");

// Read-only data: the builtin archive, help pages, RAM programs.
std::string DataDirectory(const std::string& program = "ostrel");

// The directory to read the data file or folder `name` from: the
// configuration directory when it holds one of that name, else the data
// directory.
std::string DataDirectoryOf(const std::string& name, const std::string& program = "ostrel");

// What the programs keep for the user's record (the journal): beside the
// program in the build tree, OSTREL_HOME when set, $XDG_STATE_HOME/<program>
// when installed; created when missing.
std::string StateDirectory(const std::string& program = "ostrel");

}  // namespace ostrel
