// What the boot and installation code needs from the world besides the
// serial line: pauses, the job's progress line and the clocks. The job
// thread routes the progress line to its status text; tests replace the
// pauses so that no test sleeps through them.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

class BootEnvironment {
public:
    virtual ~BootEnvironment() = default;

    virtual void sleep(int ms);
    // The job's status text; the default drops it.
    virtual void setStatus(const std::string& text);
    // Seconds since 1 January 1970 UTC, cut to 32 bits.
    virtual std::uint32_t secondsSinceEpoch();
    // A millisecond tick count for diagnostic lines.
    virtual std::uint32_t tickCount();

    // Real pauses and clocks, no status.
    static BootEnvironment& System();
};

}  // namespace ostrel
