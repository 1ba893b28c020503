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
// or the path alone when it is no link or its link points nowhere.
std::string NamedWithLink(const std::string& path);
// "path points nowhere: it leads to /dev/ttyUSB7, which is not there" for a
// link whose device is gone; empty otherwise.
std::string DanglingLinkReason(const std::string& path);

}  // namespace ostrel
