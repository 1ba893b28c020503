#include "sim/boot/ExpectedPrograms.h"

#include <unzip.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ostrel::sim::boot {

namespace {

// The configuration block of a UART-mode downloader: a "PART" mark at 8
// and 264 bytes of configuration at 12.
constexpr std::size_t PATCH_MARK = 8;
// The end is 276, so the skipped range from 8 to 275 covers the 4-byte mark and the 264 bytes
// after it.
constexpr std::size_t PATCH_END = 12 + 264;
constexpr std::uint8_t PART[] = {'P', 'A', 'R', 'T'};

// Rounds up to a whole number of blocks: 1000 bytes at granularity 128 give 1024, and an exact
// multiple stays as it is. The granularity must not be zero.
std::size_t paddedSize(std::size_t size, std::size_t granularity) {
    return (size + granularity - 1) / granularity * granularity;
}

// The offset of the first byte where image and the padded expected bytes
// differ (the padded size when they do not), skipping [skipFrom, skipTo).
std::size_t firstDifference(const Bytes& image, const Bytes& expected, std::size_t granularity,
                            std::size_t skipFrom = 0, std::size_t skipTo = 0) {
    const std::size_t size = paddedSize(expected.size(), granularity);
    for (std::size_t i = 0; i < std::min(size, image.size()); ++i) {
        if (i >= skipFrom && i < skipTo) continue;
        // Past the end of the expected bytes the image must hold zeros, the padding value.
        const std::uint8_t want = i < expected.size() ? expected[i] : 0;
        if (image[i] != want) return i;
    }
    // For an image cut short this is just the image's length, so callers that test for equality
    // must compare the sizes as well.
    return std::min(size, image.size());
}

bool sameAs(const Bytes& image, const Bytes& expected, std::size_t granularity) {
    return image.size() == paddedSize(expected.size(), granularity) &&
           firstDifference(image, expected, granularity) == image.size();
}

// The size tests come first because they guarantee that the image reaches past the mark before
// std::equal reads it. Bytes outside the block must still match exactly.
bool patchedFrom(const Bytes& image, const Bytes& expected, std::size_t granularity) {
    return expected.size() >= PATCH_END && image.size() == paddedSize(expected.size(), granularity) &&
           std::equal(std::begin(PART), std::end(PART), image.begin() + PATCH_MARK) &&
           firstDifference(image, expected, granularity, PATCH_MARK, PATCH_END) == image.size();
}

}  // namespace

std::optional<ProgramMatch> ExpectedPrograms::match(const Bytes& image, std::size_t granularity, bool patchable) const {
    for (const auto& program : programs_) {
        if (sameAs(image, program.bytes, granularity)) return ProgramMatch{&program, false};
    }
    for (const auto& program : programs_) {
        if (patchable && program.kind == ProgramKind::Downloader && patchedFrom(image, program.bytes, granularity)) {
            return ProgramMatch{&program, true};
        }
    }
    return std::nullopt;
}

std::string ExpectedPrograms::describeMismatch(const Bytes& image, std::size_t granularity) const {
    std::string text = "the program received (" + std::to_string(image.size()) + " bytes) is none of the expected";
    if (programs_.empty()) return text;
    // Only the first program is compared, to keep the message to one offset. If it has 1000 bytes
    // and the image is its first 896, the offset reported is 896.
    const ExpectedProgram& first = programs_.front();
    return text + "; against " + first.name + " (" + std::to_string(first.bytes.size()) +
           " bytes) it differs from byte " + std::to_string(firstDifference(image, first.bytes, granularity));
}

// A stored first stage is compared byte by byte and the length is ignored. Otherwise the padded
// size alone decides: a length of 1440 at granularity 1024 accepts any image of 2048 bytes.
bool ExpectedPrograms::isFirstStage(const Bytes& image, std::size_t granularity, std::size_t length) const {
    if (firstStage_) return sameAs(image, *firstStage_, granularity);
    return image.size() == paddedSize(length, granularity);
}

bool readWholeFile(const std::string& path, Bytes& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read \"" + path + "\"";
        return false;
    }
    // Stream buffer iterators copy the raw bytes without skipping whitespace. An empty file
    // succeeds with no bytes.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool readArchiveMember(const std::string& archive, const std::string& member, Bytes& bytes, std::string& error) {
    unzFile zip = unzOpen64(archive.c_str());
    if (zip == nullptr) {
        error = "cannot open the archive \"" + archive + "\"";
        return false;
    }
    bool ok = false;
    // In minizip's unzLocateFile, 2 asks for a comparison that ignores case.
    constexpr int IGNORE_CASE = 2;
    if (unzLocateFile(zip, member.c_str(), IGNORE_CASE) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        error = "no member \"" + member + "\" in \"" + archive + "\"";
    } else {
        bytes.clear();
        std::uint8_t buffer[16384];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        // The loop ends with 0 at the end of the member and with a negative code on an error, in
        // which case bytes may hold a partial copy.
        ok = n == 0;
        if (!ok) error = "cannot read \"" + member + "\" in \"" + archive + "\"";
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return ok;
}

}  // namespace ostrel::sim::boot
