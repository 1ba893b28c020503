#include "link/steps/StepEnvironment.h"

#include "package/archive/Sources.h"

namespace ostrel {

std::string ContainerOf(const JobContext& job, const std::string& name) {
    if (name.rfind(kBuiltinPrefix, 0) == 0) return {};
    return PackageContainer({job.hasPackageFile, job.extraFilesActive, job.packagePath, job.workingDir});
}

NamedSourcePtr OpenPackageFile(const JobContext& job, const std::string& name) {
    return OpenSource(name, ContainerOf(job, name));
}

}  // namespace ostrel
