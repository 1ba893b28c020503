// SHA-256 of a byte stream, and of a file read in blocks: the journal names
// each downloaded file by its digest, so that a row says which bytes went in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    // The digest as 64 lower-case hex digits; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

std::string Sha256Hex(std::string_view bytes);

struct FileDigest {
    std::int64_t size = 0;
    std::string sha256;
};

// Nothing when the file cannot be read.
std::optional<FileDigest> DigestOfFile(const std::string& path);

}  // namespace ostrel
