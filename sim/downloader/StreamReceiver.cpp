#include "sim/downloader/StreamReceiver.h"

#include <cstdio>

namespace ostrel::sim::downloader {

std::string StreamTarget::describe() const {
    char text[96];
    switch (where) {
        case Where::Flash: std::snprintf(text, sizeof text, "flash at 0x%08X", static_cast<unsigned>(address)); break;
        case Where::Extension: std::snprintf(text, sizeof text, "medium 0x%08X", static_cast<unsigned>(medium)); break;
        case Where::Ram: std::snprintf(text, sizeof text, "RAM (plugin)"); break;
    }
    return text;
}

void StreamReceiver::begin(const StreamTarget& target) {
    target_ = target;
    frameSize_ = 0;
    sequence_ = 0;
    received_ = 0;
    xor_ = {};
    trailerBytes_.clear();
    ram_.clear();
    // Emptied first because place() appends to the medium instead of writing at an offset.
    if (target.where == StreamTarget::Where::Extension) model_.extensionMedium(target.medium).clear();
}

// A frame that is refused leaves the count, XOR, trailer and sequence number as they were.
bool StreamReceiver::store(const Bytes& data) {
    // The data part ends at the INIT size when a trailer follows it.
    const std::uint64_t dataEnd = target_.trailer ? target_.expected : UINT64_MAX;
    std::size_t dataCount = data.size();
    // With 1000 bytes expected and 900 received, a 128-byte frame splits into 100 data and 28
    // trailer bytes. Past the end the data part is 0; subtracting there would wrap around, as both
    // values are unsigned.
    if (received_ + dataCount > dataEnd) dataCount = received_ >= dataEnd ? 0 : dataEnd - received_;
    const std::size_t trailerCount = data.size() - dataCount;
    // Checked before place(), so an overlong trailer writes nothing.
    if (trailerBytes_.size() + trailerCount > TRAILER_LENGTH) return false;
    if (!place(received_, data.data(), dataCount)) return false;

    trailerBytes_.insert(trailerBytes_.end(), data.begin() + static_cast<std::ptrdiff_t>(dataCount), data.end());
    // The stream position picks the XOR byte, so the pattern runs on across frame borders and
    // covers the trailer too. Bytes 01 02 03 04 05 give 04 02 03 04.
    for (std::uint8_t b : data) xor_[received_++ % 4] ^= b;
    // Wraps from 255 to 0.
    ++sequence_;
    return true;
}

bool StreamReceiver::place(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
    switch (target_.where) {
        case StreamTarget::Where::Flash: {
            if (!target_.trailer && offset + count > target_.expected) return false;
            const std::uint64_t at = std::uint64_t{target_.address} + offset;
            if (at + count > model_.flash().size()) return false;
            return model_.writeFlash(static_cast<std::uint32_t>(at), bytes, count);
        }
        case StreamTarget::Where::Extension: {
            Bytes& image = model_.extensionMedium(target_.medium);
            if (target_.expected != 0 && offset + count > target_.expected) return false;
            image.insert(image.end(), bytes, bytes + count);
            return true;
        }
        case StreamTarget::Where::Ram:
            if (offset + count > model_.config().ramSize) return false;
            ram_.insert(ram_.end(), bytes, bytes + count);
            return true;
    }
    return false;
}

}  // namespace ostrel::sim::downloader
