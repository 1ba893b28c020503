// Pauses of a job that an abort cuts short, and the boot environment of a
// job: its pauses end at an abort, its progress line is the job's status.
#pragma once

#include "link/boot/BootEnvironment.h"

namespace ostrel {

class cvTargetLink;
class StatusReporter;

// Sleeps `ms` milliseconds; raises cvStopException as soon as the link is
// stopped.
void PauseJob(const cvTargetLink& link, int ms);

class JobBootEnvironment : public BootEnvironment {
public:
    JobBootEnvironment(const cvTargetLink& link, StatusReporter& reporter, const LinkTimeouts& timeouts)
        : BootEnvironment(timeouts), link_(link), reporter_(reporter) {}
    void sleep(int ms) override { PauseJob(link_, ms); }
    void setStatus(const std::string& text) override;

private:
    const cvTargetLink& link_;
    StatusReporter& reporter_;
};

}  // namespace ostrel
