#include "sim/classic/ProgramWriter.h"

#include <algorithm>

namespace ostrel::sim::classic {

namespace {

// CMF 0x?8 with a window of at most 32K, and the header check.
bool isZlibHeader(const Bytes& data) {
    // 0x78 0x9C passes: method 8, window code 7, and 0x789C is 30876, or 31 times 996.
    return data.size() >= 2 && (data[0] & 0x0F) == 8 && (data[0] >> 4) <= 7 &&
           ((unsigned{data[0]} << 8) | data[1]) % 31 == 0;
}

}  // namespace

ProgramWriter::ProgramWriter(Bytes& memory, std::uint32_t address, bool growing, std::size_t limit,
                             bool mayBeCompressed)
    : memory_(memory), address_(address), growing_(growing), limit_(limit), mayBeCompressed_(mayBeCompressed) {}

ProgramWriter::~ProgramWriter() {
    if (inflater_) inflateEnd(inflater_.get());
}

ProgramWriter::Result ProgramWriter::write(const Bytes& data) {
    if (received_ == 0 && mayBeCompressed_ && isZlibHeader(data)) {
        inflater_ = std::make_unique<z_stream>();
        if (inflateInit(inflater_.get()) != Z_OK) return Result::InflateError;
    }
    const Result result =
        inflater_ ? inflate(data) : (program(data.data(), data.size()) ? Result::Stored : Result::ProgramFailure);
    if (result != Result::Stored) return result;
    for (std::size_t i = 0; i < lastFrame_.size(); ++i) lanes_[(lastFrameOffset_ + i) % 4] ^= lastFrame_[i];
    lastFrame_ = data;
    lastFrameOffset_ = received_;
    received_ += static_cast<std::uint32_t>(data.size());
    return result;
}

std::array<std::uint8_t, 4> ProgramWriter::checksumLanes() const {
    auto lanes = lanes_;
    for (std::size_t i = 0; i < lastFrame_.size(); ++i) lanes[i % 4] ^= lastFrame_[i];
    return lanes;
}

// Flash programming clears bits only: every byte must be erased (or already
// hold the value) and lie inside the memory.
bool ProgramWriter::program(const std::uint8_t* bytes, std::size_t count) {
    const std::uint64_t at = std::uint64_t{address_} + programmed_;
    if (growing_) {
        if (at + count > limit_) return false;
        if (memory_.size() < at + count) memory_.resize(at + count, 0);
    } else {
        if (at + count > memory_.size()) return false;
        // The whole range is checked before the copy, so a refused write changes nothing. 0x30
        // over 0xF0 passes, 0x0F over 0xF0 does not.
        for (std::size_t i = 0; i < count; ++i) {
            if ((memory_[at + i] & bytes[i]) != bytes[i]) return false;
        }
    }
    std::copy(bytes, bytes + count, memory_.begin() + static_cast<std::ptrdiff_t>(at));
    programmed_ += static_cast<std::uint32_t>(count);
    return true;
}

ProgramWriter::Result ProgramWriter::inflate(const Bytes& data) {
    if (inflateEnded_) return Result::Stored;  // bytes after the stream's end
    Bytes input = data;
    inflater_->next_in = input.data();
    inflater_->avail_in = static_cast<uInt>(input.size());
    std::uint8_t output[4096];
    while (true) {
        inflater_->next_out = output;
        inflater_->avail_out = sizeof output;
        const int status = ::inflate(inflater_.get(), Z_NO_FLUSH);
        // Z_BUF_ERROR only means that no progress was possible, as when the previous round used up
        // the input and exactly filled the output.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return Result::InflateError;
        const std::size_t produced = sizeof output - inflater_->avail_out;
        if (!program(output, produced)) return Result::ProgramFailure;
        if (status == Z_STREAM_END) {
            inflateEnded_ = true;
            return Result::Stored;
        }
        // A full output buffer can mean that zlib still holds data, so it is asked again even with
        // no input left.
        if (inflater_->avail_in == 0 && produced < sizeof output) return Result::Stored;
    }
}

}  // namespace ostrel::sim::classic
