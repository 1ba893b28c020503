// Cuts what the host sends into the units the downloader answers: frames
// (commands, the version hello, closing frames) and, while a stream runs,
// frame-size messages and data frames. A unit is taken only once all its
// bytes are there; the check is reported, not enforced.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "sim/downloader/Wire.h"

namespace ostrel::sim::downloader {

struct Unit {
    enum class Kind { Frame, Size, Data, Stray };
    Kind kind = Kind::Frame;
    Bytes payload;           // frame payload; data of a data frame
    std::uint16_t size = 0;  // announced frame size
    std::uint8_t sequence = 0;
    bool checkOk = true;
};

// In stream mode, dataLength is the frame size last announced.
std::optional<Unit> takeUnit(std::deque<std::uint8_t>& input, bool streamMode, std::size_t dataLength);

}  // namespace ostrel::sim::downloader
