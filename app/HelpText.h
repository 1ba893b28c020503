// The program's usage text and its manual page, both written from the
// option table so that neither can leave an option out.
#pragma once

#include <string>

#include "app/Environment.h"

namespace ostrel {

// "--help": usage, the options by group, exit status and two examples.
std::string UsageText();

// "--version": "<product> <version>".
std::string VersionText(const VersionInfo& version);

// The same content as a roff manual page, section 1.
std::string ManPage(const VersionInfo& version);

}  // namespace ostrel
