// qpf-pack: writes a ZIP archive (the builtin archive "builtins.qpf", or a
// package archive) from a list of files, each stored or deflated.
//
//   qpf-pack [--list FILE] OUTPUT [ENTRY | --store | --deflate]...
//
// An ENTRY is a path, stored under its file name, or "member=path". Files
// are deflated unless --store precedes them; --deflate switches back. A list
// file holds the same words, one per line; blank lines and lines starting
// with '#' are skipped. Member names must differ also without regard to
// case, since readers look them up that way.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace ostrel {

// Runs the tool on its arguments (without the program name); messages go to
// err. Returns the exit code: 0 done, 1 failed, 2 bad usage.
int QpfPack(const std::vector<std::string>& arguments, std::ostream& err);

}  // namespace ostrel
