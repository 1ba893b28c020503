/*
 * Stands between a block sender and the real line, renumbering data blocks and applying the fault
 * rules on their way out. A copy raises the header number but not the block count, so the two
 * drift apart after a repeat.
 */
#include "sim/upload/BlockLine.h"

#include "sim/downloader/Wire.h"

namespace ostrel::sim::upload {

namespace {
constexpr std::size_t BLOCK_HEAD = 4;  // 'R', header number, check pair
}

void BlockLine::restart() {
    blocks_ = 0;
    headers_ = 0;
    copy_.clear();
}

void BlockLine::send(const std::uint8_t* bytes, std::size_t count) {
    if (count <= BLOCK_HEAD || bytes[0] != downloader::DATA_MESSAGE) {
        line_.send(bytes, count);
        return;
    }
    Bytes block(bytes, bytes + count);
    // Replaces the sender's own number and wraps as a byte: 1 for the first block after restart, 0
    // for the 256th.
    block[1] = ++headers_;
    FaultSet& faults = line_.faults();
    const std::uint64_t number = ++blocks_;
    if (faults.hits("dead", "block", number)) {
        line_.trace("upload block " + std::to_string(number) + ": the module stops answering");
        line_.goDead();
        return;
    }
    // Copied before the faults below touch the block, so the repeat goes out whole.
    if (faults.hits("repeat-tx", "block", number)) copy_ = block;
    if (faults.hits("corrupt-tx", "block", number)) {
        // The middle data byte: with count 10 it is index 4 + 6 / 2 = 7.
        std::uint8_t& byte = block[BLOCK_HEAD + (count - BLOCK_HEAD) / 2];
        byte = faults.corrupt(byte);
    }
    if (faults.hits("drop-tx", "block", number)) block.pop_back();
    line_.send(block);
}

// The copy counts as a header the host receives, so the blocks after it are
// numbered one further.
bool BlockLine::copyAfter(std::uint8_t answer) {
    if (copy_.empty()) return false;
    Bytes copy;
    copy.swap(copy_);
    if (answer != downloader::answer::ACK) return false;
    ++headers_;
    line_.trace("upload block with header " + std::to_string(copy[1]) + " sent again");
    line_.send(copy);
    return true;
}

}  // namespace ostrel::sim::upload
