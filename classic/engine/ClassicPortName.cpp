/*
 * Converts between a port's number and its name, refusing text that does not fit the form.
 */
#include "classic/engine/ClassicPortName.h"

namespace ostrel::classic {

std::optional<int> PortNumberOf(const std::string& name) {
    if (name.size() < 4 || (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "Com") != 0 &&
                            name.compare(0, 3, "com") != 0)) {
        return std::nullopt;
    }
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        // The limit is tested before the multiplication, so number reaches at most 100000 * 10 + 9
        // = 1000009 and cannot overflow.
        if (name[i] < '0' || name[i] > '9' || number > 100000) return std::nullopt;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::string PortNameOf(int port) { return "COM" + std::to_string(port); }

}  // namespace ostrel::classic
