// Files that tests download: counting patterns that make misplaced bytes
// easy to spot, and binary packages with their 128-byte header.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 9));
    return data;
}

inline void PutLittle(Bytes& bytes, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A file header followed by the image.
inline Bytes Packaged(std::uint16_t version, std::uint32_t size, std::uint32_t medium, std::uint32_t start,
                      std::uint32_t options, std::uint8_t kind, std::uint32_t check, const Bytes& image) {
    Bytes file(128 + image.size(), 0);
    file[0] = 'Q';
    file[1] = 'X';
    PutLittle(file, 2, version, 2);
    PutLittle(file, 4, size, 4);
    PutLittle(file, 24, check, 4);
    PutLittle(file, 28, medium, 4);
    PutLittle(file, 32, start, 4);
    PutLittle(file, 36, options, 4);
    file[40] = kind;
    std::copy(image.begin(), image.end(), file.begin() + 128);
    return file;
}

}  // namespace ostrel::test
