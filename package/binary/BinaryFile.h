// A binary file opened for download: a binary package when it starts with a
// valid file header, a raw binary otherwise. The source is left where the
// image data start: after the header of a package, at byte 0 of a raw file.
//
// A file that cannot be opened gives a reader that is not opened (no
// exception); test opened() first. A read failure in the header raises
// cvIOException. size, startAddress, totalSize, version and source raise
// cvArgumentException on a reader that is not opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "package/archive/cvNamedSource.h"
#include "package/binary/FileHeader.h"

namespace ostrel {

class BinaryFile {
public:
    // Opens a plain file by its path.
    explicit BinaryFile(const std::string& path);
    // Opens a name within a container, as OpenSource resolves it.
    BinaryFile(const std::string& container, const std::string& name);

    bool opened() const { return source_ != nullptr; }
    bool hasHeader() const { return header_.has_value(); }
    const std::string& name() const { return name_; }

    // The whole file's size, header included.
    std::uint64_t totalSize() const;
    // The header's fields; 0 (version -1) without a header.
    std::uint32_t size() const;
    std::uint32_t startAddress() const;
    int version() const;
    // kNoMedium without a header.
    std::uint32_t medium() const;
    std::string mediumName() const;
    std::uint32_t checkValue() const { return header_ ? header_->checkValue : 0; }
    std::uint32_t options() const { return header_ ? header_->options : 0; }
    std::uint8_t downloadKind() const { return header_ ? header_->downloadKind : 0; }
    std::uint32_t extraValue() const { return header_ ? header_->extraValue : 0; }
    // The header as read; empty without one.
    const std::optional<FileHeader>& header() const { return header_; }

    // True, with the check value, when the header's version carries one.
    bool hasCheckValue(std::uint32_t& value) const;
    // A header whose options bit 0 is clear: the image ends with a 32-byte
    // trailer that the download counts in its size.
    bool hasTrailer() const { return header_ && header_->hasTrailer(); }

    // The image data, positioned after the header when there is one.
    cvNamedSource& source();

private:
    void open(const std::string& container, bool byPath);
    void requireOpened() const;

    std::string name_;
    NamedSourcePtr source_;
    std::optional<FileHeader> header_;
};

// One line about a binary file: "<path> origin %08x size <total> (<header
// size>) target <medium>", or "!ERROR!" when the file cannot be read.
std::string QpbSummary(const std::string& path);

}  // namespace ostrel
