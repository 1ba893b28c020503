/*
 * Formats text in a fixed 512-byte buffer, so a result longer than 511 characters is cut.
 */
#include "classic/engine/ClassicSession.h"

#include <cstdarg>
#include <cstdio>

namespace ostrel::classic {

std::string Format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace ostrel::classic
