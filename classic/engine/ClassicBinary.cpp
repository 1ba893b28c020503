/*
 * Opens a regular file once and takes its length, local write time and header fields in that pass.
 * It leaves the read position at the first data byte, so later calls of read() hand out the
 * payload from there in order. The header fields decide both where the data start and which length
 * size() reports.
 */
#include "classic/engine/ClassicBinary.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace ostrel::classic {
namespace {

constexpr std::size_t kHeaderSize = 128;

std::uint32_t Little(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    // Runs from the last byte down, so the first byte ends lowest: 03 01 gives 0x0103.
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

}  // namespace

ClassicHeaderFields ReadClassicHeader(const std::uint8_t* bytes, std::size_t length) {
    std::array<std::uint8_t, 36> first{};
    std::copy_n(bytes, std::min(length, first.size()), first.begin());
    ClassicHeaderFields fields;
    fields.magic = first[0] == 'Q' && first[1] == 'X';
    fields.version = static_cast<std::uint16_t>(Little(&first[2], 2));
    fields.inflatedSize = Little(&first[4], 4);
    fields.loadAddress = Little(&first[32], 4);
    return fields;
}

bool ClassicBinary::open(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) return false;
    struct stat info {};
    if (::fstat(::fileno(file_.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        file_.reset();
        return false;
    }
    fileLength_ = static_cast<std::uint64_t>(info.st_size);
    localtime_r(&info.st_mtime, &modified_);
    std::array<std::uint8_t, kHeaderSize> head{};
    const std::size_t got = std::fread(head.data(), 1, head.size(), file_.get());
    header_ = ReadClassicHeader(head.data(), got);
    // The header read has moved the position by up to 128 bytes, so a plain file must go back to 0
    // or its start would be missing.
    if (std::fseek(file_.get(), compressed() ? static_cast<long>(kHeaderSize) : 0L, SEEK_SET) != 0) {
        file_.reset();
        return false;
    }
    return true;
}

std::uint32_t ClassicBinary::size() const {
    if (compressed()) return header_.inflatedSize;
    // A longer file reports 0xFFFFFFFF rather than a wrapped, small length.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(fileLength_, UINT32_MAX));
}

std::size_t ClassicBinary::read(std::uint8_t* buffer, std::size_t count) {
    if (!file_ || count == 0) return 0;
    const std::size_t got = std::fread(buffer, 1, count, file_.get());
    // A short count alone is just the end of the file; ferror tells the two apart.
    if (got < count && std::ferror(file_.get())) readFailed_ = true;
    return got;
}

}  // namespace ostrel::classic
