#include "link/command/PluginHeader.h"

#include <algorithm>
#include <cstring>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

constexpr std::size_t kFixedPart = 20;

std::uint32_t LittleEndian32(const std::uint8_t* in) {
    return std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) | (std::uint32_t{in[2]} << 16) |
           (std::uint32_t{in[3]} << 24);
}

}  // namespace

PluginHeader ReadPluginHeader(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size <= kFixedPart || std::memcmp(data, "PLUG", 4) != 0) throw cvLibraryInitException();
    const std::size_t length = data[4];
    if (length <= kFixedPart) throw cvLibraryInitException();
    PluginHeader header;
    header.value = LittleEndian32(data + 8);
    header.identifier = LittleEndian32(data + 16);
    // The name ends at its NUL, at the header's end or at the data's end.
    const std::uint8_t* name = data + kFixedPart;
    const std::uint8_t* end = data + std::min(length, size);
    header.name.assign(name, std::find(name, end, 0));
    return header;
}

}  // namespace ostrel
