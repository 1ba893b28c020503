/*
 * Collects bytes in one buffer and cuts it into lines, keeping an unfinished tail for the next
 * Feed call.
 */
#include "tester/ReceiveLines.h"

#include <algorithm>

namespace ostrel::tamsic {

namespace {

constexpr char kCtrlZ = 26;

bool EndsLine(char byte) { return byte == '>' || byte == '\r' || byte == '\n' || byte == kCtrlZ; }

}  // namespace

std::vector<std::string> ReceiveLines::Feed(const char* data, std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        buffer_ += data[i];
        // The ending byte is already in the buffer, so '>' and Ctrl-Z stay in their line.
        if (EndsLine(data[i]) || buffer_.size() >= kCapacity) Emit(lines);
    }
    return lines;
}

void ReceiveLines::Emit(std::vector<std::string>& lines) {
    std::erase_if(buffer_, [](char byte) { return byte == '\r' || byte == '\n'; });
    if (!buffer_.empty()) lines.push_back(buffer_);
    buffer_.clear();
}

}  // namespace ostrel::tamsic
