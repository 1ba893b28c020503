// The way every job reaches the program it runs in the module's RAM: boot
// the module, install the downloader (or the uploader), make the job's
// command channel, and open the session with the program at the job's
// speed. What the job's services then work on comes with it.
#pragma once

#include "core/CpuFamily.h"
#include "jobs/JobServices.h"
#include "link/command/cvCommandChannel.h"

namespace ostrel {

class JobBootEnvironment;
class JobStepReporter;

class DownloaderSession {
public:
    // Raises what the boot raises, cvSessionFailedException when the
    // program does not answer or refuses the speed, and
    // cvVersionErrorException when it answers with something else.
    DownloaderSession(cvTargetLink& link, const JobContext& job, cvParameterSet& variables, bool upload,
                      JobBootEnvironment& environment, JobStepReporter& steps);
    DownloaderSession(const DownloaderSession&) = delete;
    DownloaderSession& operator=(const DownloaderSession&) = delete;

    // The family the boot found (1 becomes 7 or 8; 0 the detected one).
    CpuFamily Family() const { return family_; }
    cvCommandChannel& Commands() { return commands_; }
    JobSession& Context() { return context_; }

private:
    // In this order: the boot runs before the channel exists.
    CpuFamily family_;
    cvCommandChannel commands_;
    JobSession context_;
};

}  // namespace ostrel
