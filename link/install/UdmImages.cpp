#include "link/install/UdmImages.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "core/JobContext.h"
#include "link/boot/BootEnvironment.h"
#include "package/archive/Sources.h"
#include "core/FileNames.h"

namespace ostrel {
namespace {

constexpr std::size_t kMarkOffset = 8;
// The mark fills offsets 8 to 11 and the block follows directly, ending at 12 + 264 = 276, the
// smallest image size that can be patched.
constexpr std::size_t kBlockOffset = 12;
constexpr std::size_t kBlockSize = 264;
constexpr std::size_t kBlockSourceOffset = 0x30010;
// Only the inflated data up to the end of the block is ever looked at.
constexpr std::size_t kInflatedNeeded = kBlockSourceOffset + kBlockSize;
constexpr std::size_t kConfigReadLimit = 0x10000000;
constexpr std::size_t kConfigHeaderSize = 128;
constexpr const char* kConfigMember = "config.cus";

// Reads until the source returns 0 or the limit is reached; what lies beyond the limit is dropped
// without an error. With a limit of 100000 a source that fills each request gives 65536 bytes,
// then 34464.
Bytes ReadUpTo(cvNamedSource& source, std::size_t limit) {
    Bytes bytes;
    std::uint8_t buffer[65536];
    while (bytes.size() < limit) {
        const std::size_t n = source.read(buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

void ReportInflateFailure(const std::uint8_t* data, std::size_t size, BootEnvironment& environment) {
    char head[96];
    std::snprintf(head, sizeof head, "[%u] %s (%zu byte%s): ", environment.tickCount(), "uncompress error :", size,
                  size > 1 ? "s" : "");
    std::string line = head;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 64); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x ", data[i]);
        line += hex;
    }
    if (size > 64) line += "...";
    DebugOutput(line);
}

// Inflates up to the end of the block through a small window and keeps only
// the block's bytes; false when the data is not a valid zlib stream.
// `inflated` is how many bytes came out, at most kInflatedNeeded.
bool InflateBlock(const std::uint8_t* data, std::size_t size, Bytes& block, std::size_t& inflated) {
    block.assign(kBlockSize, 0);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    std::uint8_t window[16384];
    int result = Z_OK;
    while (result == Z_OK && stream.total_out < kInflatedNeeded) {
        const std::size_t at = stream.total_out;
        stream.next_out = window;
        stream.avail_out = static_cast<uInt>(std::min(sizeof window, kInflatedNeeded - at));
        result = inflate(&stream, Z_NO_FLUSH);
        // The part of this window that falls inside the block.
        const std::size_t end = stream.total_out;
        const std::size_t from = std::max(at, kBlockSourceOffset), to = std::min(end, kInflatedNeeded);
        if (from < to) std::copy(window + (from - at), window + (to - at), block.begin() + (from - kBlockSourceOffset));
    }
    inflated = stream.total_out;
    const bool valid = result == Z_STREAM_END || (result == Z_OK && inflated == kInflatedNeeded);
    inflateEnd(&stream);
    return valid;
}

void PatchFromSource(Bytes& image, const NamedSourcePtr& source, std::size_t skip, BootEnvironment& environment) {
    const Bytes data = ReadUpTo(*source, kConfigReadLimit);
    const std::size_t start = std::min(skip, data.size());
    PatchConfiguration(image, data.data() + start, data.size() - start, environment);
}

Bytes ReadBuiltin(std::string_view member) {
    return ReadUpTo(*OpenSource(std::string(member), kBuiltinContainer), kConfigReadLimit);
}

}  // namespace

bool PatchConfiguration(Bytes& image, const std::uint8_t* compressed, std::size_t size, BootEnvironment& environment) {
    Bytes block;
    std::size_t inflated = 0;
    if (!InflateBlock(compressed, size, block, inflated)) {
        ReportInflateFailure(compressed, size, environment);
        return false;
    }
    if (inflated < kInflatedNeeded || image.size() < kBlockOffset + kBlockSize) {
        DebugOutput("customization data without a configuration block (" + std::to_string(inflated) +
                    " bytes inflated): downloader left as it is");
        return false;
    }
    std::memcpy(image.data() + kMarkOffset, "PART", 4);
    std::copy(block.begin(), block.end(), image.begin() + kBlockOffset);
    return true;
}

UdmImages PrepareUdmImages(CpuFamily family, const JobContext& job, BootEnvironment& environment) {
    const DownloaderRow& row = DownloaderOf(family, "No downloader available for this CPU");
    UdmImages images{ReadBuiltin(row.downloader), ReadBuiltin(row.uploader)};
    if (job.hasPackageFile) {
        NamedSourcePtr config;
        try {
            config = OpenSource(kConfigMember, job.packagePath);
        } catch (const cvIOException&) {
            // A package without configuration leaves the downloader as it is.
        }
        if (config) PatchFromSource(images.downloader, config, kConfigHeaderSize, environment);
    }
    if (!job.cusFiles.empty())
        PatchFromSource(images.downloader, OpenFile(ListedFilePath(job.workingDir, job.cusFiles.front())), 0,
                        environment);
    return images;
}

}  // namespace ostrel
