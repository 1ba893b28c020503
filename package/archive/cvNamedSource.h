// A readable byte stream opened from a name: a member of a ZIP archive or a
// plain file. One object per opened name, read once from start to end and
// destroyed by its user; nothing is cached between openings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace ostrel {

class cvNamedSource {
public:
    virtual ~cvNamedSource() = default;
    cvNamedSource() = default;
    cvNamedSource(const cvNamedSource&) = delete;
    cvNamedSource& operator=(const cvNamedSource&) = delete;

    // Reads up to n bytes into buffer and returns how many were read; 0 once
    // the end is reached. A read failure raises cvIOException.
    virtual std::size_t read(void* buffer, std::size_t n) = 0;
    virtual bool atEnd() const = 0;
    // Total size in bytes: the uncompressed size that the archive declares
    // for a member, the length of a plain file.
    virtual std::uint64_t size() const = 0;
    // Last modification time in local time: the date stored for an archive
    // member, the last-write time of a plain file.
    virtual std::tm modificationTime() const = 0;
};

using NamedSourcePtr = std::unique_ptr<cvNamedSource>;

// Reads the rest of a source into a byte string.
std::string ReadAll(cvNamedSource& source);

}  // namespace ostrel
