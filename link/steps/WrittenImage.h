// What a binary file step put into the module's flash: where and how long,
// the check value the module can compute over it, and how to read the same
// bytes from the file again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

struct WrittenImage {
    std::string name;          // as the package named the file
    std::string container;     // where the name was found: package archive or folder
    bool afterHeader = false;  // the image starts after the file's 128-byte header
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    std::optional<std::uint32_t> checkValue;  // what GET_FWCKSUM over the region must give
};

}  // namespace ostrel
