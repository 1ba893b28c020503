#include "sim/downloader/UnitReader.h"

namespace ostrel::sim::downloader {

namespace {

// Takes count bytes off the front and says whether their XOR is 0.
bool takeChecked(std::deque<std::uint8_t>& input, std::size_t count, Bytes& bytes) {
    bytes.assign(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
    return xorOf(bytes.data(), bytes.size()) == 0;
}

std::optional<Unit> takeFrame(std::deque<std::uint8_t>& input) {
    const std::size_t length = input.front();
    if (input.size() < length + 2) return std::nullopt;
    Unit unit;
    Bytes bytes;
    unit.checkOk = takeChecked(input, length + 2, bytes);
    unit.payload.assign(bytes.begin() + 1, bytes.end() - 1);
    return unit;
}

}  // namespace

std::optional<Unit> takeUnit(std::deque<std::uint8_t>& input, bool streamMode, std::size_t dataLength) {
    if (input.empty()) return std::nullopt;
    if (!streamMode) return takeFrame(input);

    const std::uint8_t kind = input.front();
    Unit unit;
    Bytes bytes;
    if (kind == SIZE_MESSAGE) {
        if (input.size() < 4) return std::nullopt;
        unit.kind = Unit::Kind::Size;
        unit.checkOk = takeChecked(input, 4, bytes);
        unit.size = static_cast<std::uint16_t>((bytes[1] << 8) | bytes[2]);
        return unit;
    }
    if (kind == DATA_MESSAGE && dataLength > 0) {
        if (input.size() < dataLength + 3) return std::nullopt;
        unit.kind = Unit::Kind::Data;
        unit.checkOk = takeChecked(input, dataLength + 3, bytes);
        unit.sequence = bytes[1];
        unit.payload.assign(bytes.begin() + 2, bytes.end() - 1);
        return unit;
    }
    // Anything else in a stream may be a command frame of a host that gave
    // the stream up: take it whole when it is one, else drop the byte.
    const std::size_t length = kind;
    if (input.size() < length + 2) return std::nullopt;
    const Bytes candidate(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(length + 2));
    if (length > 0 && candidate[1] == COMMAND_MARK && xorOf(candidate.data(), candidate.size()) == 0) {
        return takeFrame(input);
    }
    input.pop_front();
    unit.kind = Unit::Kind::Stray;
    return unit;
}

}  // namespace ostrel::sim::downloader
