#include "sim/downloader/UploadSender.h"

#include <algorithm>

namespace ostrel::sim::downloader {

// For the bytes 1, 2 the running sums end at s1 = 3 and s2 = 4, so the pair is 7 ^ 0xFF = 0xF8 and
// 4.
std::pair<std::uint8_t, std::uint8_t> sumCheckPair(const std::uint8_t* bytes, std::size_t count) {
    unsigned s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < count; ++i) {
        s1 = (s1 + bytes[i]) % 255;
        s2 = (s2 + s1) % 255;
    }
    return {static_cast<std::uint8_t>(((s1 + s2) % 255) ^ 0xFF), static_cast<std::uint8_t>(s2)};
}

void UploadSender::arm(std::uint32_t address, std::uint32_t size, std::uint32_t blockSize) {
    address_ = address;
    remaining_ = size;
    blockSize_ = blockSize;
    headers_ = 0;
    finished_ = false;
    awaitHandshake(false);
}

void UploadSender::awaitHandshake(bool repeatSize) {
    waiting_ = Waiting::Handshake;
    repeatSize_ = repeatSize;
}

// A block that must go again is simply the next one still: same data, a
// new header number.
void UploadSender::handshakeDone() {
    if (waiting_ == Waiting::Handshake) {
        repeatSize_ ? sendSize(announced_) : next();
    } else if (lost_ && waiting_ == Waiting::BlockAnswer) {
        sendBlock();
    } else if (lost_ && waiting_ == Waiting::SizeAnswer) {
        sendSize(announced_);
    }
    lost_ = false;
}

void UploadSender::next() {
    if (finished_) {
        waiting_ = Waiting::Nothing;
    } else if (remaining_ == 0) {
        // With 600 bytes in blocks of 256, two blocks go out, then size 88, one block of 88, and
        // size 0.
        sendSize(0);
    } else if (remaining_ < blockSize_) {
        sendSize(remaining_);
    } else {
        sendBlock();
    }
}

void UploadSender::sendBlock() {
    Bytes block{DATA_MESSAGE, ++headers_, 0, 0};
    const Bytes& flash = line_.model().flash();
    for (std::uint32_t i = 0; i < blockSize_; ++i) {
        // The sum is 64 bits wide, so an address near the top of the range cannot wrap to the
        // start of the flash. Positions past its end read as 0xFF.
        const std::uint64_t at = std::uint64_t{address_} + i;
        block.push_back(at < flash.size() ? flash[at] : 0xFF);
    }
    std::tie(block[2], block[3]) = sumCheckPair(block.data() + 4, blockSize_);
    line_.send(block);
    lastSent_ = line_.now();
    waiting_ = Waiting::BlockAnswer;
}

void UploadSender::sendSize(std::uint32_t size) {
    Bytes message{SIZE_MESSAGE};
    appendBig32(message, size);
    announced_ = size;
    line_.send(message);
    lastSent_ = line_.now();
    waiting_ = Waiting::SizeAnswer;
}

void UploadSender::answer(std::uint8_t byte) {
    if (!awaitingAnswer()) return;
    // Even a late answer cancels the repeat that unanswered() asked for.
    lost_ = false;
    if (byte == answer::ERROR) {
        line_.setCts(false);
        awaitHandshake(waiting_ == Waiting::SizeAnswer);
        return;
    }
    if (byte != answer::ACK) return;
    if (waiting_ == Waiting::BlockAnswer) {
        // The position moves only on ACK, so until then sendBlock() builds the block from the same
        // place.
        address_ += blockSize_;
        remaining_ -= blockSize_;
        next();
        return;
    }
    // An accepted announcement: the host shakes hands before the next block.
    blockSize_ = announced_;
    finished_ = announced_ == 0;
    line_.setCts(false);
    awaitHandshake(false);
}

void UploadSender::unanswered() { lost_ = awaitingAnswer(); }

}  // namespace ostrel::sim::downloader
