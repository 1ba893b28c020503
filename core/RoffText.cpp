#include "core/RoffText.h"

namespace ostrel {

std::string Roff(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '-' || c == '\\') escaped += '\\';
        escaped += c;
    }
    if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) escaped.insert(0, "\\&");
    return escaped;
}

}  // namespace ostrel
