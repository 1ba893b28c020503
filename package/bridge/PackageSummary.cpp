#include "package/bridge/PackageSummary.h"

#include "package/archive/Sources.h"
#include "package/interp/cvPackageRunner.h"

namespace ostrel {

std::string PackageSummary(const std::string& archivePath) {
    PackageInfo info;
    try {
        info = ScanPackage(ReadAll(*OpenArchiveMember(archivePath, "control")));
    } catch (...) {
        return "Cannot read package contents";
    }
    std::string summary = "Package \"" + info.name + "\"";
    if (!info.version.empty()) summary += "\nVersion \"" + info.version + "\"";
    if (info.error) summary += " with errors\n" + info.errorText;
    return summary;
}

}  // namespace ostrel
