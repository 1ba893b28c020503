// The start frame that announces a whole classic job to the RAM downloader:
// a head of tag-value items (0xDA count, per binary 0xDD size and 0xCC
// address) and a fixed tail (0xBB erase flags, 0x99 01 00 00, 0x88 reset,
// 0x77 and 160 random bytes, 0x66 0x0F, 0x55 0x0D, 0xAA operation flags).
// 32-bit values are little-endian and each is followed by 0x00.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "classic/engine/ClassicJob.h"
#include "classic/engine/ClassicJobFacts.h"

namespace ostrel::classic {

// The frame's length travels in one byte: with the 176-byte tail and 12
// bytes per binary, at most 6 binaries fit.
inline constexpr std::size_t kMaxStartFrameBinaries = 6;

// Builds the frame; a single compressed binary sets facts.multi. The random
// bytes come from a generator seeded with `seed`.
std::vector<std::uint8_t> BuildStartFrame(const ClassicJob& job, ClassicJobFacts& facts, std::uint32_t seed);

}  // namespace ostrel::classic
