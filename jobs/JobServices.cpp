#include "jobs/JobServices.h"

#include "core/JobContext.h"
#include "link/frame/cvTargetLink.h"
#include "link/steps/cvJobHost.h"
#include "link/upload/FlashVerifier.h"
#include "link/upload/MemoryUpload.h"
#include "package/interp/cvParameterSet.h"
#include "package/interp/TargetVariables.h"

namespace ostrel {
namespace {

std::unique_ptr<PackageHost> MakeJobHost(JobSession& session) {
    return std::make_unique<cvJobHost>(session.link, session.commands, session.steps, session.job, session.variables,
                                       session.timeouts.stream);
}

// The memory figures first, so that the region can be checked against the
// flash size, then the block exchange into the upload file.
void UploadJob(JobSession& session) {
    cvJobHost host(session.link, session.commands, session.steps, session.job, session.variables,
                   session.timeouts.stream);
    session.link.port().beginPhase("target variables");
    ReadTargetVariables(host, session.variables);
    session.link.port().beginPhase("upload");
    const std::uint32_t flashSize = session.variables.hasInteger("FLASH_SIZE")
                                        ? static_cast<std::uint32_t>(session.variables.getInteger("FLASH_SIZE"))
                                        : 0;
    UploadMemory({session.link, session.commands, session.steps}, UploadRequestOf(session.job, flashSize),
                 session.timeouts.upload);
}

// As an upload job does: the target's variables first, then the regions.
void ReadBack(JobSession& session, FlashVerifier& verifier) {
    cvJobHost host(session.link, session.commands, session.steps, session.job, session.variables,
                   session.timeouts.stream);
    ReadTargetVariables(host, session.variables);
    verifier.readBack({session.link, session.commands, session.steps}, session.timeouts.upload);
}

}  // namespace

JobServices JobServices::Default() {
    JobServices services;
    services.makeHost = MakeJobHost;
    services.upload = UploadJob;
    services.readBack = ReadBack;
    return services;
}

}  // namespace ostrel
