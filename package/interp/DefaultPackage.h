// The package generated from the job's options when the job names no
// package file: erase, EEPROM files, binaries with the plugins their target
// media need, customization files, commit and optional reset.
#pragma once

#include <string>

#include "core/JobContext.h"

namespace ostrel {

class BinaryHeaderReader;

// The package text, one statement a line, each line ending with "\n".
// The binaries' headers are read (working directory + name) to find
// their target media; failures other than a file that cannot be opened
// propagate.
std::string GenerateDefaultPackage(const JobContext& options, BinaryHeaderReader& headers);

// `name` inside `directory`; a name that is already absolute stays as is.
std::string JoinPath(const std::string& directory, const std::string& name);

}  // namespace ostrel
