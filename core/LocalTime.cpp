/*
 * Formats the current time into a fixed buffer, using localtime_r to avoid localtime's shared
 * result.
 */
#include "core/LocalTime.h"

#include <ctime>

namespace ostrel {

std::string LocalTimeText(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[128];
    // Every caller passes a literal format.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
#pragma GCC diagnostic pop
    // strftime returns 0 when the text and its terminator exceed 128 bytes, giving an empty
    // string.
    return std::string(text, length);
}

}  // namespace ostrel
