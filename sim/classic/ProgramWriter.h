// Where the data frames of one binary or customization block go: flash from
// a start address (a flash byte can only lose bits until it is erased, so
// writing over programmed bytes fails, as does writing past the end), or the
// RAM for a program run from external RAM. A binary of a multi-binary job
// may come compressed: when its first bytes are a zlib header the writer
// inflates the stream and programs what comes out.
//
// The writer keeps the four checksum lanes of what it received: byte i of
// the data goes into lane i mod 4, except that the lanes of the last frame
// (the size and date trailer) count from 0 again.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::sim::classic {

using Bytes = std::vector<std::uint8_t>;

class ProgramWriter {
public:
    enum class Result { Stored, ProgramFailure, InflateError };

    // memory: the flash, or the RAM (which grows up to its limit).
    ProgramWriter(Bytes& memory, std::uint32_t address, bool growing, std::size_t limit, bool mayBeCompressed);
    ~ProgramWriter();
    ProgramWriter(const ProgramWriter&) = delete;
    ProgramWriter& operator=(const ProgramWriter&) = delete;

    Result write(const Bytes& data);

    std::uint32_t address() const { return address_; }
    std::uint32_t received() const { return received_; }
    std::uint32_t programmed() const { return programmed_; }
    bool compressed() const { return inflater_ != nullptr; }
    std::array<std::uint8_t, 4> checksumLanes() const;
    // The last frame, where a size and date trailer travels.
    const Bytes& lastFrame() const { return lastFrame_; }

private:
    bool program(const std::uint8_t* bytes, std::size_t count);
    Result inflate(const Bytes& data);

    Bytes& memory_;
    std::uint32_t address_;
    bool growing_;
    std::size_t limit_;
    bool mayBeCompressed_;
    std::unique_ptr<z_stream> inflater_;
    bool inflateEnded_ = false;
    std::uint32_t received_ = 0;
    std::uint32_t programmed_ = 0;
    std::array<std::uint8_t, 4> lanes_{};  // all frames but the last
    Bytes lastFrame_;
    std::uint32_t lastFrameOffset_ = 0;
};

}  // namespace ostrel::sim::classic
