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

// The file a listed name denotes in `directory`: the one rule by which the
// checks before a run and the job itself find it, so that the file a check
// accepted is the file the job opens.
std::string ListedFilePath(const std::string& directory, const std::string& name);

// The directory a "Working Dir" or "Upload File Directory" setting stands
// for: the process's current directory when the setting is empty or holds
// the other platform's default "c:", else the setting itself.
std::string DirectoryOfSetting(const std::string& setting);

}  // namespace ostrel
