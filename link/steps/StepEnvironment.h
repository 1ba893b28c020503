// What every download step works with: the job's link and command channel,
// where it reports, the job's options and variables, and the plugins the
// job has loaded so far. The package host owns one for the whole job.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "core/JobContext.h"
#include "link/command/cvStreamSender.h"
#include "package/archive/cvNamedSource.h"

namespace ostrel {

class cvTargetLink;
class cvCommandChannel;
class cvParameterSet;
class StepReporter;

struct StepEnvironment {
    cvTargetLink& link;
    cvCommandChannel& channel;
    StepReporter& reporter;
    const JobContext& job;
    cvParameterSet& variables;
    // Set while the job downloads its other files: names then resolve in
    // the working directory even when the job has a package archive.
    bool downloadingOtherFiles = false;
    // Identifiers of the plugins loaded in this job: each is loaded once.
    std::set<std::uint32_t> loadedPlugins = {};
    StreamTimeouts streamTimeouts = {};
};

// The container in which a name used by the package is looked up: none for
// a "builtin:" name (the builtin archive), else the package archive or, when
// the job has none or is downloading its other files, the working directory.
std::string ContainerOf(const StepEnvironment& env, const std::string& name);

// Opens a name used by the package; failures raise cvIOException.
NamedSourcePtr OpenPackageFile(const StepEnvironment& env, const std::string& name);

}  // namespace ostrel
