// The uploader's side of a memory upload: after the start command and the
// host's handshake it pushes the region in blocks ('R', header number, sum
// check pair, data) and announces each change of block size ('T' and a
// 32-bit size, 0 at the end). The host answers ACK, or 0x45 to have a block
// or announcement sent again after a handshake. Each block header carries
// the number of headers sent so far, repeats included, as the host counts
// every header it receives.
#pragma once

#include "sim/core/Personality.h"
#include "sim/downloader/Wire.h"

namespace ostrel::sim::downloader {

// The boot loaders' sum check pair over the bytes.
std::pair<std::uint8_t, std::uint8_t> sumCheckPair(const std::uint8_t* bytes, std::size_t count);

class UploadSender {
public:
    explicit UploadSender(ModuleLine& line) : line_(line) {}

    // The region goes out once the host has shaken hands.
    void arm(std::uint32_t address, std::uint32_t size, std::uint32_t blockSize);
    bool active() const { return waiting_ != Waiting::Nothing; }
    bool awaitingAnswer() const { return waiting_ == Waiting::BlockAnswer || waiting_ == Waiting::SizeAnswer; }
    TimePoint lastSent() const { return lastSent_; }

    void handshakeDone();
    void answer(std::uint8_t byte);
    // The host has not answered yet: what was sent goes again after the
    // next handshake, unless an answer still comes first.
    void unanswered();
    void cancel() { waiting_ = Waiting::Nothing; }

private:
    enum class Waiting { Nothing, Handshake, BlockAnswer, SizeAnswer };

    void next();
    void sendBlock();
    void sendSize(std::uint32_t size);
    void awaitHandshake(bool repeatSize);

    ModuleLine& line_;
    Waiting waiting_ = Waiting::Nothing;
    bool repeatSize_ = false;
    bool lost_ = false;
    bool finished_ = false;
    std::uint32_t address_ = 0, remaining_ = 0, blockSize_ = 0, announced_ = 0;
    std::uint8_t headers_ = 0;
    TimePoint lastSent_{};
};

}  // namespace ostrel::sim::downloader
