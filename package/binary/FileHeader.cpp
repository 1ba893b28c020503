#include "package/binary/FileHeader.h"

#include <algorithm>

namespace ostrel {
namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

std::optional<FileHeader> ParseFileHeader(const std::uint8_t* data, std::size_t length) {
    FileHeader header;
    std::copy_n(data, std::min(length, kFileHeaderSize), header.bytes.begin());
    const std::uint8_t* b = header.bytes.data();
    header.version = static_cast<std::uint16_t>(b[2] | b[3] << 8);
    if (b[0] != 'Q' || b[1] != 'X' || header.version > kMaxHeaderVersion) return std::nullopt;
    header.size = Le32(b + 4);
    header.checkValue = Le32(b + 24);
    header.medium = Le32(b + 28);
    header.startAddress = Le32(b + 32);
    header.options = Le32(b + 36);
    header.downloadKind = b[40];
    header.extraValue = Le32(b + 44);
    return header;
}

}  // namespace ostrel
