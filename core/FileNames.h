// Where a file named by the user is: a bare name lives in the working
// directory, a name with a directory part is a path of its own.
#pragma once

#include <string>

namespace ostrel {

// `name` when it is absolute (or `directory` is empty), else `name` inside
// `directory`.
std::string PathInDirectory(const std::string& directory, const std::string& name);

// A name with a directory part ("./fw.bin", "../images/fw.bin") made
// absolute against the current directory, so that it no longer depends on
// where it is opened from; a bare name or an absolute one comes back as it
// is.
std::string AnchoredFileName(const std::string& name);

}  // namespace ostrel
