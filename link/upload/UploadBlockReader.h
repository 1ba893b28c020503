// The host's side of the block exchange with the RAM uploader: size
// announcements ('T', four bytes) and sequence-numbered, sum-checked data
// blocks ('R', number, check pair, data), each acknowledged or refused
// with the answer codes of the frame protocol. Lost and corrupt blocks are
// repeated by the uploader after a resynchronisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/frame/LinkTimeouts.h"

namespace ostrel {

class cvTargetLink;

class UploadBlockReader {
public:
    // Blocks are never longer than this; the buffer grows up to it.
    static constexpr std::uint32_t kMaxBlockSize = 8192;
    // Unexpected kind bytes tolerated while waiting for one block.
    static constexpr int kUnexpectedAllowance = 10;

    // `blockSize` is the uploader's first block size; above the maximum it
    // raises cvPointerException. `attemptLimit` bounds the failed attempts
    // in a row at one block (time-outs, cut or refused messages); 0 lets
    // the uploader repeat it for ever, as an upload job does.
    UploadBlockReader(cvTargetLink& link, std::uint32_t blockSize, UploadTimeouts timeouts = {}, int attemptLimit = 0);

    // The next data block into `out` (room for blockSize() bytes); its
    // length, or 0 once the uploader has announced the end. Raises
    // cvVerifyException once the attempt limit is reached.
    std::size_t readBlock(std::uint8_t* out);

    std::uint32_t blockSize() const { return blockSize_; }

private:
    enum class Outcome { Block, End, Again, Failed };

    Outcome sizeAnnouncement();
    Outcome dataBlock(std::uint8_t* out);

    cvTargetLink& link_;
    UploadTimeouts timeouts_;
    int attemptLimit_;
    std::uint32_t blockSize_;
    std::vector<std::uint8_t> buffer_;  // sequence number, check pair, data
    std::uint8_t counter_ = 0;          // every block header received counts
};

}  // namespace ostrel
