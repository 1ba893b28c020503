// Replaces a whole file in one step: the new content goes into a temporary
// file beside it, reaches the disk, and is then renamed over the old one. A
// crash or kill at any moment leaves the old file or the new one, never a
// cut one; a failed write removes its temporary file and keeps the old file.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// False when the file could not be replaced; `error` then says why (the
// system's text for the failing step).
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);

}  // namespace ostrel
