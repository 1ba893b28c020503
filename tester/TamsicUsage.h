// What "tamsic --help" says and its manual page, both written from one
// table of its options and files.
#pragma once

#include <string>

namespace ostrel::tamsic {

std::string UsageText();

// The roff manual page, section 1.
std::string ManPage(const std::string& version);

}  // namespace ostrel::tamsic
