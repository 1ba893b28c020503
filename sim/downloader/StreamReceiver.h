// Where a data stream goes and what has arrived of it: the target set by
// the INIT command (flash at an address, an extension medium, or RAM for a
// plugin), the expected size, the 28-byte terminal-data trailer of raw
// binaries, the running XOR that closes such a stream, and the sequence
// number of the next data frame.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "sim/core/ModuleModel.h"
#include "sim/downloader/Wire.h"

namespace ostrel::sim::downloader {

struct StreamTarget {
    enum class Where { Flash, Extension, Ram };
    Where where = Where::Flash;
    std::uint32_t address = 0;
    std::uint32_t medium = 0;
    std::uint32_t expected = 0;  // INIT size; 0 for a plugin (unknown)
    bool trailer = false;        // a 28-byte trailer follows the data
    std::string describe() const;
};

inline constexpr std::size_t TRAILER_LENGTH = 28;

class StreamReceiver {
public:
    explicit StreamReceiver(ModuleModel& model) : model_(model) {}

    void begin(const StreamTarget& target);
    const StreamTarget& target() const { return target_; }

    std::uint16_t frameSize() const { return frameSize_; }
    void setFrameSize(std::uint16_t size) { frameSize_ = size; }
    std::uint8_t nextSequence() const { return sequence_; }

    // Stores one data frame; false when it does not fit the medium.
    bool store(const Bytes& data);

    std::uint64_t received() const { return received_; }
    std::array<std::uint8_t, 4> runningXor() const { return xor_; }
    const Bytes& trailer() const { return trailerBytes_; }
    const Bytes& ramImage() const { return ram_; }

private:
    bool place(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);

    ModuleModel& model_;
    StreamTarget target_;
    std::uint16_t frameSize_ = 0;
    std::uint8_t sequence_ = 0;
    std::uint64_t received_ = 0;
    std::array<std::uint8_t, 4> xor_{};
    Bytes trailerBytes_;
    Bytes ram_;
};

}  // namespace ostrel::sim::downloader
