/*
 * Builds the frames sent during an upload; the data check ties the bytes to their offset, and the
 * frame check then covers everything before it.
 */
#include "sim/classic/UploadFrames.h"

#include <algorithm>

#include "sim/classic/Checks.h"

namespace ostrel::sim::classic {

std::uint8_t uploadDataCheck(const std::uint8_t* data, std::size_t count, std::uint32_t offset) {
    std::uint8_t check = 0;
    for (std::size_t j = 0; j < count; ++j) {
        // The cast drops the data's top bit after the shift. Data 0x01 0x10 at offset 4 gives 0x02
        // and 0x22, so the check is 0x20.
        check ^= static_cast<std::uint8_t>((data[j] << 1) | ((offset + j) >> 1));
    }
    return check;
}

std::vector<std::uint8_t> uploadDataFrame(const std::uint8_t* data, std::size_t count, std::uint32_t offset) {
    std::vector<std::uint8_t> frame(count + 5);
    frame[0] = 0xA0;
    // count must fit these two bytes, at most 65535; readClassicSettings holds uploadBlock to
    // that.
    frame[1] = static_cast<std::uint8_t>(count >> 8);
    frame[2] = static_cast<std::uint8_t>(count);
    std::copy(data, data + count, frame.begin() + 3);
    frame.resize(count + 3);
    frame.push_back(uploadDataCheck(data, count, offset));
    frame.push_back(xorOf(frame.data(), frame.size()));
    return frame;
}

std::vector<std::uint8_t> uploadRewindFrame(std::uint32_t offset) {
    std::vector<std::uint8_t> frame{0xA5};
    appendBig32(frame, offset);
    frame.push_back(xorOf(frame.data(), frame.size()));
    return frame;
}

}  // namespace ostrel::sim::classic
