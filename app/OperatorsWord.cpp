/*
 * Polls stdin with a zero timeout before reading, so that an idle terminal does not hold the
 * caller; end of input or a failed read sets `ended`.
 */
#include "app/OperatorsWord.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace ostrel {

bool ReadOperatorsWord(bool& ended) {
    if (ended) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return false;
    char buffer[256];
    const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        ended = true;
        return false;
    }
    return std::find(buffer, buffer + count, '\n') != buffer + count;
}

}  // namespace ostrel
