// Reads a region of the module's flash into a file: the host requests each
// offset (big-endian) and the downloader answers with a checked data frame,
// a rewind to an earlier offset, or the end of the region.
#pragma once

#include <cstddef>
#include <cstdint>

#include "classic/engine/ClassicSession.h"

namespace ostrel::classic {

// The data check of an upload frame: the XOR over the data of
// (data[j] << 1) | ((offset + j) >> 1), taken to 8 bits.
std::uint8_t UploadDataCheck(const std::uint8_t* data, std::size_t count, std::uint32_t offset);

bool RunUploadStep(ClassicSession& session);

}  // namespace ostrel::classic
