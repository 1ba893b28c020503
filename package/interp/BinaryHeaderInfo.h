// What the package code needs to know of a binary file's 128-byte header.
// The binary-file reader fills it; the package code never reads files.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

struct BinaryHeaderInfo {
    bool opened = false;     // the file could be opened
    bool hasHeader = false;  // a valid header was found
    std::int32_t version = -1;
    std::uint32_t size = 0;
    std::uint32_t checkValue = 0;
    std::uint32_t medium = 0xFFFFFFFF;
    std::uint32_t startAddress = 0;
    std::uint32_t options = 0;

    // Header versions from 259 on carry a meaningful check value.
    bool hasCheckValue() const { return hasHeader && version >= 259; }
};

// Reads the header of a binary file by path. A file that cannot be opened
// gives a record with `opened` false; other failures raise.
class BinaryHeaderReader {
public:
    virtual ~BinaryHeaderReader() = default;
    virtual BinaryHeaderInfo read(const std::string& path) = 0;
};

}  // namespace ostrel
