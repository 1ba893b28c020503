#include "classic/engine/ClassicJobState.h"

#include <cstdio>

namespace ostrel::classic {

void ClassicJobState::setStatus(std::string text) {
    std::lock_guard lock(mutex_);
    status_ = std::move(text);
}

bool ClassicJobState::fail(std::int32_t code, std::string message) {
    errorCode_ = code;
    setStatus(std::move(message));
    return false;
}

void ClassicJobState::setFlash(std::string name, std::uint32_t sizeKb) {
    char text[32];
    std::snprintf(text, sizeof text, "%u%s", sizeKb, " Ko");
    // The text is built before the lock is taken; name, size and text then change together, so
    // snapshot() cannot return a mix of two calls.
    std::lock_guard lock(mutex_);
    flashName_ = std::move(name);
    flashSizeKb_ = sizeKb;
    flashSizeText_ = text;
}

void ClassicJobState::setChecksum(const std::uint8_t (&lanes)[4]) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%02X%02X%02X%02X", "0x", lanes[0], lanes[1], lanes[2], lanes[3]);
    std::lock_guard lock(mutex_);
    checksumText_ = text;
}

ClassicJobView ClassicJobState::snapshot() const {
    std::lock_guard lock(mutex_);
    return ClassicJobView{status_,        errorCode_,    progress_, flashName_, flashSizeKb_,
                          flashSizeText_, checksumText_, running_,  bytesSent_};
}

}  // namespace ostrel::classic
