/*
 * Resolves the names a package uses to a container and opens them there.
 */
#include "link/steps/StepEnvironment.h"

#include "package/archive/Sources.h"

namespace ostrel {

std::string ContainerOf(const StepEnvironment& env, const std::string& name) {
    // rfind from position 0 matches the prefix at the very start of the name and nowhere else.
    if (name.rfind(kBuiltinPrefix, 0) == 0) return {};
    const JobContext& job = env.job;
    return PackageContainer({job.hasPackageFile, env.downloadingOtherFiles, job.packagePath, job.workingDir});
}

NamedSourcePtr OpenPackageFile(const StepEnvironment& env, const std::string& name) {
    return OpenSource(name, ContainerOf(env, name));
}

}  // namespace ostrel
