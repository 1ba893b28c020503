// Reads a customization file block by block. The file starts with a header
// that gives its kind, then holds blocks of "VOLK", a 4-byte little-endian
// data size and the data; kind 1 files have no header of their own and
// start with their first block.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>

namespace ostrel {

enum class CustomizationKind : std::uint8_t {
    Volk = 1,    // "VOLK" first block, no header
    Custom = 2,  // "QCUS" "CUST"
    Java = 3,    // "QCUS" "JAVA"
};

enum class CustomizationStatus : std::uint8_t {
    Ok,
    CannotOpen,        // the file could not be opened
    NotCustomization,  // bad header, or shorter than its header
    UnknownType,       // "QCUS" followed by something other than "CUST"/"JAVA"
    IllFormed,         // a block does not start with "VOLK" (see failureOffset())
    End,               // no more blocks
};

class cvCustomizationReader {
public:
    // Opens a file and reads its header; anything but Ok leaves the reader
    // without blocks.
    CustomizationStatus open(const std::string& fileName);

    // Reads the header from a stream that the reader then owns.
    CustomizationStatus open(std::unique_ptr<std::istream> stream);

    CustomizationKind kind() const { return kind_; }
    std::uint64_t totalLength() const { return totalLength_; }

    // Moves to the next block: Ok when one starts (its size is blockSize()),
    // End at the end of the file, IllFormed when the next four bytes are not
    // "VOLK". Unread data of the current block are skipped.
    CustomizationStatus nextBlock();

    std::uint32_t blockSize() const { return blockSize_; }

    // Copies up to buffer.size() bytes of the current block's data and
    // returns how many; fewer than asked only at the end of the block, or
    // when the file ends before the block does.
    std::size_t readBlock(std::span<std::uint8_t> buffer);

    // Offset in the file of the block that is ill-formed.
    std::uint64_t failureOffset() const { return failureOffset_; }

private:
    CustomizationStatus readHeader();
    // Reads exactly four bytes; false when the file ends first.
    bool readWord(char (&word)[4]);

    std::unique_ptr<std::istream> in_;
    CustomizationKind kind_ = CustomizationKind::Volk;
    std::uint64_t totalLength_ = 0;
    std::uint64_t offset_ = 0;  // of the next unread byte
    std::uint32_t blockSize_ = 0;
    std::uint64_t blockLeft_ = 0;  // data bytes of the current block not yet read
    std::uint64_t failureOffset_ = 0;
};

}  // namespace ostrel
