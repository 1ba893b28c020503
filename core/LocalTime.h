// The local time now, as strftime writes it with a format.
#pragma once

#include <string>

namespace ostrel {

std::string LocalTimeText(const char* format);

}  // namespace ostrel
