#include "link/steps/TerminalData.h"

#include <cstring>

#include <algorithm>
#include <cstdio>

namespace ostrel {

TerminalData MakeTerminalData(std::uint64_t fileSize, const std::tm& lastWrite) {
    TerminalData data;
    data.fill(' ');
    char text[kTerminalDataSize];
    const int length =
        std::snprintf(text, sizeof text, "%d %02d%02d%02d %02d:%02d", static_cast<int>(fileSize), lastWrite.tm_mon + 1,
                      lastWrite.tm_mday, lastWrite.tm_year % 100, lastWrite.tm_hour, lastWrite.tm_min);
    // Only the formatted text and its NUL replace spaces; a longer text is
    // cut as the field allows.
    const std::size_t written =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), kTerminalDataSize - 1);
    std::copy_n(text, written, data.begin());
    data[written] = 0;
    data[kTerminalDataSize - 1] = 0;
    return data;
}

FileStreamSource::FileStreamSource(cvNamedSource& file, const TerminalData* trailer, Progress progress)
    : file_(file), trailer_(trailer), progress_(std::move(progress)) {}

std::size_t FileStreamSource::read(std::uint8_t* buffer, std::size_t count) {
    std::size_t n = 0;
    if (!fileDone_) {
        n = file_.read(buffer, count);
        if (n == 0) fileDone_ = true;
    }
    if (n == 0 && trailer_ != nullptr && trailerSent_ < kTerminalDataSize) {
        n = std::min(count, kTerminalDataSize - trailerSent_);
        std::copy_n(trailer_->begin() + static_cast<std::ptrdiff_t>(trailerSent_), n, buffer);
        trailerSent_ += n;
    }
    account(buffer, n);
    return n;
}

// Four bytes at a time once the position is on a lane boundary: a word's
// bytes go to lanes 0..3 in memory order, whatever the machine's byte order.
void FileStreamSource::account(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i < count && (delivered_ + i) % 4 != 0; ++i) xor_[(delivered_ + i) % 4] ^= bytes[i];
    std::uint32_t word = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t next;
        std::memcpy(&next, bytes + i, 4);
        word ^= next;
    }
    std::uint8_t lanes[4];
    std::memcpy(lanes, &word, 4);
    for (std::size_t lane = 0; lane < 4; ++lane) xor_[lane] ^= lanes[lane];
    for (; i < count; ++i) xor_[(delivered_ + i) % 4] ^= bytes[i];
    delivered_ += count;
    if (count > 0 && progress_) progress_(delivered_);
}

}  // namespace ostrel
