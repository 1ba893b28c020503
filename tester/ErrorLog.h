// The serial error log: every failing system call of the port code is
// appended to $XDG_STATE_HOME/tamsic/serial_err.txt with the system's own
// error text, the port number and the time.
#pragma once

#include <string>

namespace ostrel::tamsic {

// The file that entries go to; its folder is created on the first entry.
std::string SerialErrorLogPath();

// Appends one entry for the failing step `step` on port `port` with error
// code `code` (an errno value). Logging never reports its own failure.
void LogSerialError(const std::string& step, int port, int code);

}  // namespace ostrel::tamsic
