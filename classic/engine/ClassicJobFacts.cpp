/*
 * Derives from the job which steps will run and, for a single binary, how much flash it takes; an
 * upload job switches off all three download steps.
 */
#include "classic/engine/ClassicJobFacts.h"

#include <sys/stat.h>

#include <algorithm>

namespace ostrel::classic {
namespace {

constexpr std::uint32_t kTrailerRoom = 36;

std::uint64_t FileLength(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

ClassicJobFacts DeriveJobFacts(const ClassicJob& job) {
    ClassicJobFacts facts;
    facts.binaryStep = !job.binaries.empty() && !job.upload;
    facts.eepromStep = !job.eepromFiles.empty() && !job.upload;
    facts.customizationStep = !job.customizationFiles.empty() && !job.upload;
    facts.multi = job.binaries.size() >= 2;
    if (job.binaries.size() == 1) {
        // Rounded up to a multiple of four, then given room for the trailer: 1001 bytes become
        // 1004, and 1040 with terminal data.
        const std::uint64_t rounded = (FileLength(job.pathOf(job.binaries.front())) + 3) & ~std::uint64_t{3};
        const std::uint64_t required = rounded + (job.noTerminalData ? 0 : kTrailerRoom);
        // Clamped rather than truncated, so that a huge file cannot appear small.
        facts.requiredSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(required, UINT32_MAX));
    }
    return facts;
}

}  // namespace ostrel::classic
