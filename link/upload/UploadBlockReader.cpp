#include "link/upload/UploadBlockReader.h"

#include <algorithm>
#include <string>

#include "core/Exceptions.h"
#include "link/frame/Checks.h"
#include "link/frame/cvTargetLink.h"

namespace ostrel {
namespace {

constexpr std::uint8_t kSizeKind = 'T';
constexpr std::uint8_t kBlockKind = 'R';
constexpr std::size_t kBlockHeader = 3;  // sequence number, check pair

// The whole message body, or false when the time-out cut it short.
bool ReadBody(cvTargetLink& link, std::uint8_t* buffer, int count, int timeoutMs) {
    try {
        return link.readBytes(buffer, count, timeoutMs) == count;
    } catch (const cvPortTimeoutException&) {
        return false;
    }
}

}  // namespace

UploadBlockReader::UploadBlockReader(cvTargetLink& link, std::uint32_t blockSize, UploadTimeouts timeouts,
                                     int attemptLimit)
    : link_(link), timeouts_(timeouts), attemptLimit_(attemptLimit), blockSize_(blockSize) {
    if (blockSize > kMaxBlockSize) throw cvPointerException();
    buffer_.resize(blockSize + 4);
}

std::size_t UploadBlockReader::readBlock(std::uint8_t* out) {
    if (blockSize_ == 0) return 0;
    int unexpected = 0;
    int failed = 0;
    auto failedAgain = [&] {
        if (attemptLimit_ > 0 && ++failed >= attemptLimit_) {
            throw cvVerifyException("no valid block after " + std::to_string(failed) + " attempts");
        }
        link_.resynchronise(timeouts_.resyncMs);
    };
    for (;;) {
        std::uint8_t kind = 0;
        try {
            kind = link_.readByte(timeouts_.kindMs);
        } catch (const cvPortTimeoutException&) {
            failedAgain();
            continue;
        }
        Outcome outcome = Outcome::Failed;
        if (kind == kSizeKind) {
            outcome = sizeAnnouncement();
        } else if (kind == kBlockKind) {
            outcome = dataBlock(out);
        } else if (++unexpected > kUnexpectedAllowance) {
            throw cvPortGarbageException();
        }
        switch (outcome) {
            case Outcome::Block: return blockSize_;
            case Outcome::End: return 0;
            case Outcome::Again: break;
            case Outcome::Failed: failedAgain(); break;
        }
    }
}

// A new block size; 0 ends the upload. Sizes above the maximum are refused
// (the uploader may announce again); smaller ones grow the buffer as needed.
UploadBlockReader::Outcome UploadBlockReader::sizeAnnouncement() {
    std::uint8_t value[4];
    if (!ReadBody(link_, value, 4, timeouts_.bodyMs)) {
        link_.sendAnswer(Answer::Error);
        return Outcome::Failed;
    }
    const std::uint32_t size = GetBigEndian32(value);
    if (size > kMaxBlockSize) {
        link_.sendAnswer(Answer::Error);
        return Outcome::Failed;
    }
    link_.sendAnswer(Answer::Ack);
    link_.resynchronise(timeouts_.sizeResyncMs);
    blockSize_ = size;
    if (buffer_.size() < size + 4) buffer_.resize(size + 4);
    return size == 0 ? Outcome::End : Outcome::Again;
}

UploadBlockReader::Outcome UploadBlockReader::dataBlock(std::uint8_t* out) {
    ++counter_;  // counted at once, also for blocks that then fail
    const int length = static_cast<int>(blockSize_ + kBlockHeader);
    if (!ReadBody(link_, buffer_.data(), length, timeouts_.bodyMs)) return Outcome::Failed;
    // Sequence numbers wrap at 8 bits: their signed distance tells an older
    // block from one the host never asked for.
    const auto distance = static_cast<std::int8_t>(static_cast<std::uint8_t>(buffer_[0] - counter_));
    if (distance > 0) throw cvPortGarbageException();
    if (distance < 0) {
        link_.sendAnswer(Answer::Ack);  // a repeat of a block already taken
        return Outcome::Again;
    }
    const std::uint8_t* data = buffer_.data() + kBlockHeader;
    const auto check = SumCheckPair(data, blockSize_);
    if (check[0] != buffer_[1] || check[1] != buffer_[2]) {
        link_.sendAnswer(Answer::Error);
        return Outcome::Failed;
    }
    std::copy_n(data, blockSize_, out);
    link_.sendAnswer(Answer::Ack);
    return Outcome::Block;
}

}  // namespace ostrel
