// What the system says about a device that could not be opened: which
// processes hold it, and who may open it.
#pragma once

#include <string>

namespace ostrel {

// " (pid 1234, minicom)" for each other process that has the device open, as
// far as /proc shows; "" when none can be seen.
std::string HoldersOf(const std::string& path);

// " (owner root, group dialout, mode crw-rw----); <remedy>": joining the
// group helps only when the group may read and write the device.
std::string AccessAdvice(const std::string& path);

// How a stable name is read in a message: "path (a link to /dev/ttyUSB0)",
// "path (a link to /dev/ttyUSB0, which is not there)" for a link that
// points nowhere, or the path alone when it is no link.
std::string NamedWithLink(const std::string& path);

}  // namespace ostrel
