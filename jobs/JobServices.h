// The pieces a job runs with once the downloader session is open: the
// object that carries out what the package asks (download steps, remote
// commands), the memory upload, and how the user is asked questions. The
// manager hands them to every job it starts; tests replace them.
#pragma once

#include <functional>
#include <memory>

#include "link/frame/LinkTimeouts.h"

namespace ostrel {

class cvCommandChannel;
class FlashVerifier;
class cvParameterSet;
class cvTargetLink;
class PackageHost;
class PackagePrompts;
class StatusReporter;
class StepReporter;
struct JobContext;

// What one job's session works on, all owned by the job thread.
struct JobSession {
    cvTargetLink& link;
    cvCommandChannel& commands;
    const JobContext& job;
    cvParameterSet& variables;
    StatusReporter& reporter;
    StepReporter& steps;  // the same reporter, as the download steps see it
    const LinkTimeouts& timeouts;
};

struct JobServices {
    // The package's host for one job.
    std::function<std::unique_ptr<PackageHost>(JobSession&)> makeHost;
    // The upload exchange of an upload job: reads the region and writes
    // the upload file.
    std::function<void(JobSession&)> upload;
    // The read-back of a verification, once the uploader runs: compares
    // the regions the verifier has left with their files.
    std::function<void(JobSession&, FlashVerifier&)> readBack;
    // Asks the package's questions; null makes every question abort.
    PackagePrompts* prompts = nullptr;
    // Every time limit of the job's link, the boot's included.
    LinkTimeouts timeouts;

    // The services of the real program.
    static JobServices Default();
};

}  // namespace ostrel
