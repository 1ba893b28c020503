// The frames the classic downloader sends while the host uploads its flash.
// Multi-byte values are big-endian here.
//   data:   0xA0, length n (2), n bytes, data check, frame check; the whole
//           frame XORs to 0. The data check is the XOR over j of
//           ((data[j] << 1) | ((offset + j) >> 1)), taken to 8 bits.
//   rewind: 0xA5, offset (4), check; the 6 bytes XOR to 0.
//   end of region: 0xAE.
#pragma once

#include <cstdint>
#include <vector>

namespace ostrel::sim::classic {

inline constexpr std::uint8_t UPLOAD_END = 0xAE;

std::uint8_t uploadDataCheck(const std::uint8_t* data, std::size_t count, std::uint32_t offset);
std::vector<std::uint8_t> uploadDataFrame(const std::uint8_t* data, std::size_t count, std::uint32_t offset);
std::vector<std::uint8_t> uploadRewindFrame(std::uint32_t offset);

}  // namespace ostrel::sim::classic
