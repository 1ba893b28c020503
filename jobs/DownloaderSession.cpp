/*
 * Boots the module and installs its program while family_ is initialized, then builds the channel
 * and context.
 */
#include "jobs/DownloaderSession.h"

#include "core/JobContext.h"
#include "jobs/JobPause.h"
#include "jobs/JobStepReporter.h"
#include "link/install/Installation.h"

namespace ostrel {

DownloaderSession::DownloaderSession(cvTargetLink& link, const JobContext& job, cvParameterSet& variables, bool upload,
                                     JobBootEnvironment& environment, JobStepReporter& steps)
    : family_(bootAndInstall(link, job, upload, environment)),
      commands_(link, &steps, environment.timeouts().command),
      context_{link, commands_, job, variables, steps.Reporter(), steps, environment.timeouts()} {
    // Comes last because the installed program must answer; if this throws, the caller gets no
    // session.
    DownloaderHandshake(link, job.rate, HandshakeMode(job), environment);
}

}  // namespace ostrel
