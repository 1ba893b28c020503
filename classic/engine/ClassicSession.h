// What the steps of one running classic job share: the job and its derived
// facts, the port, the time limits, the visible state, and the flash
// position and frame length that the data frames keep between steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "classic/engine/CClassicPort.h"
#include "classic/engine/ClassicJob.h"
#include "classic/engine/ClassicJobFacts.h"
#include "classic/engine/ClassicJobState.h"
#include "classic/engine/ClassicTimings.h"

namespace ostrel::classic {

struct ClassicSession {
    ClassicSession(ClassicJob& j, ClassicJobFacts& f, CClassicPort& p, const ClassicTimings& t, ClassicJobState& st)
        : job(j), facts(f), port(p), timings(t), state(st) {}

    ClassicJob& job;
    ClassicJobFacts& facts;
    CClassicPort& port;
    const ClassicTimings& timings;
    ClassicJobState& state;

    std::uint32_t flashSizeBytes = 0;  // set by the first flash detection
    std::uint32_t currentAddress = 0;
    std::optional<std::size_t> frameLength;  // of the data frames, unknown at first
    std::uint8_t lanes[4] = {0, 0, 0, 0};    // the checksum lanes

    // Stopped by the user: the job ends with "Process aborted by user".
    bool stopped() const { return port.stopped(); }
};

// printf-style text for status lines.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ostrel::classic
