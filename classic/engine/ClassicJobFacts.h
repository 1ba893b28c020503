// What a classic job will do, worked out from its fields at the start of
// the run.
#pragma once

#include <cstdint>

#include "classic/engine/ClassicJob.h"

namespace ostrel::classic {

struct ClassicJobFacts {
    bool binaryStep = false;
    bool eepromStep = false;
    bool customizationStep = false;
    // Several binaries; set later for a single compressed one.
    bool multi = false;
    // Exactly one binary: the flash it needs from the start address.
    std::uint32_t requiredSize = 0;

    // Anything for the erase step to do.
    bool erases(const ClassicJob& job) const {
        return binaryStep || job.eraseObjects || job.eraseWholeFlash || job.eraseCustomizationFiles;
    }
};

// The size of the single binary comes from the file's length (0 when it
// cannot be read).
ClassicJobFacts DeriveJobFacts(const ClassicJob& job);

}  // namespace ostrel::classic
