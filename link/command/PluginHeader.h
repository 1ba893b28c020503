// The header at the start of a plugin file (little-endian values).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel {

struct PluginHeader {
    std::uint32_t value = 0;       // sent in the INIT block
    std::uint32_t identifier = 0;  // loaded once per job
    std::string name;
};

// A header shorter than 21 bytes, without the "PLUG" mark or with a header
// length of 20 or less raises cvLibraryInitException.
PluginHeader ReadPluginHeader(const std::uint8_t* data, std::size_t size);

}  // namespace ostrel
