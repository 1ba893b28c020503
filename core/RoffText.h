// Text for a manual page: the dash of option names and a backslash are
// escaped, and a leading dot or quote cannot start a request.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

std::string Roff(std::string_view text);

}  // namespace ostrel
