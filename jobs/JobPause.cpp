/*
 * Sleeps in short slices so that a stop request can interrupt, and forwards status text.
 */
#include "jobs/JobPause.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/Exceptions.h"
#include "jobs/StatusReporter.h"
#include "link/frame/cvTargetLink.h"

namespace ostrel {

void PauseJob(const cvTargetLink& link, int ms) {
    constexpr int kSliceMs = 20;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    for (;;) {
        // Tested before the deadline, so even a pause of 0 ms raises on a stopped link. A 50 ms
        // pause sleeps about 20, 20 and 10.
        if (link.stopRequested()) throw cvStopException();
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(kSliceMs)));
    }
}

void JobBootEnvironment::setStatus(const std::string& text) { reporter_.SetStatus(text); }

}  // namespace ostrel
