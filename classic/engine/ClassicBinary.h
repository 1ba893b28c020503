// A binary file as the classic engine reads it. A file that starts with
// "QX" and a header version below 0x103 is compressed: its data start after
// the 128-byte header and the downloader inflates them. Any other file is
// plain and sent whole. The load address at offset 32 is read from every
// file (missing bytes count as zero).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace ostrel::classic {

inline constexpr std::uint16_t kFirstUnhandledVersion = 0x103;

struct ClassicHeaderFields {
    bool magic = false;  // "QX"
    std::uint16_t version = 0;
    std::uint32_t inflatedSize = 0;
    std::uint32_t loadAddress = 0;
};

// Reads the fields from the first bytes of a file (length may be short).
ClassicHeaderFields ReadClassicHeader(const std::uint8_t* bytes, std::size_t length);

class ClassicBinary {
public:
    // False when the file cannot be opened or read.
    bool open(const std::string& path);

    bool compressed() const { return header_.magic && header_.version < kFirstUnhandledVersion; }
    const ClassicHeaderFields& header() const { return header_; }
    std::uint32_t loadAddress() const { return header_.loadAddress; }
    std::uint64_t fileLength() const { return fileLength_; }
    // The inflated size of a compressed file, the length of a plain one.
    std::uint32_t size() const;
    // Last write time in local time.
    const std::tm& modificationTime() const { return modified_; }

    // The next data bytes (after the header of a compressed file); 0 at the
    // end. A read failure also gives 0 and sets readFailed().
    std::size_t read(std::uint8_t* buffer, std::size_t count);
    bool readFailed() const { return readFailed_; }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    ClassicHeaderFields header_;
    std::uint64_t fileLength_ = 0;
    std::tm modified_{};
    bool readFailed_ = false;
};

}  // namespace ostrel::classic
