// The message table of the error codes and the result line of a job.
#pragma once

#include <string>
#include <string_view>

#include "core/ErrorCode.h"

namespace ostrel {

// The table's text for a code, or "Unknown exit code <code>". Never empty.
std::string MessageOf(ErrorCode code);

// "[ERR %04X%02X@%02X] %s (%s%s)": package line, code, port number, the
// code's message, the last status text and " / " + detail when there is one.
std::string FormatResultLine(int errorLine, ErrorCode code, int portNumber, std::string_view statusText,
                             std::string_view detailText);

// The decimal number after "com" in the lower-cased port name, 0 when none.
int PortNumberOf(std::string_view portName);

}  // namespace ostrel
