// Moves a byte source into the module after a download command was accepted:
// numbered data frames of up to 1560 bytes, a size announcement whenever the
// frame length changes, a storage answer per frame, and the end marker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/frame/Answers.h"
#include "link/frame/LinkTimeouts.h"

namespace ostrel {

class cvTargetLink;

// Where the streamed bytes come from: up to count bytes per call, 0 at the end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read(std::uint8_t* buffer, std::size_t count) = 0;
};

class MemoryByteSource : public ByteSource {
public:
    MemoryByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(std::uint8_t* buffer, std::size_t count) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

class cvStreamSender {
public:
    static constexpr std::size_t kChunkSize = 1560;
    static constexpr std::size_t kBufferSize = 1576;
    static constexpr std::size_t kMaxDataLength = kBufferSize - 3;
    static constexpr std::uint16_t kEndOfStream = 0x5AA5;
    static constexpr int kTries = 3;

    cvStreamSender(cvTargetLink& link, ByteSource& source, StreamTimeouts timeouts = {});

    Answer setFrameSize(std::uint16_t size);
    void sendDataFrame(const std::uint8_t* data, std::size_t length);
    // The whole source, the end marker and the completion answer; a port
    // failure ends it as an exit with the failure's code.
    void send();

    std::uint8_t sequenceNumber() const { return sequence_; }

private:
    bool tryDataFrame(std::size_t frameLength);
    std::uint8_t* chunk() { return buffer_.data() + 2; }

    cvTargetLink& link_;
    ByteSource& source_;
    StreamTimeouts timeouts_;
    std::uint16_t frameSize_ = 0;
    std::uint8_t sequence_ = 0;
    std::array<std::uint8_t, kBufferSize> buffer_{};
};

}  // namespace ostrel
