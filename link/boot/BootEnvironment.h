// What the boot and installation code needs from the world besides the
// serial line: the time limits, pauses, the job's progress line and the
// clocks. The job thread routes the progress line to its status text; tests
// replace the pauses so that no test sleeps through them, and widen the
// limits on a loaded machine.
#pragma once

#include <cstdint>
#include <string>

#include "link/frame/LinkTimeouts.h"

namespace ostrel {

class BootEnvironment {
public:
    explicit BootEnvironment(const LinkTimeouts& timeouts = {}) : timeouts_(timeouts) {}
    virtual ~BootEnvironment() = default;

    const LinkTimeouts& timeouts() const { return timeouts_; }

    virtual void sleep(int ms);
    // The job's status text; the default drops it.
    virtual void setStatus(const std::string& text);
    // Seconds since 1 January 1970 UTC, cut to 32 bits.
    virtual std::uint32_t secondsSinceEpoch();
    // A millisecond tick count for diagnostic lines.
    virtual std::uint32_t tickCount();

    // Real pauses and clocks, no status.
    static BootEnvironment& system();

private:
    LinkTimeouts timeouts_;
};

}  // namespace ostrel
