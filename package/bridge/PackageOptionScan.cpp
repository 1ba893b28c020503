#include "package/bridge/PackageOptionScan.h"

#include "package/interp/cvPackageRunner.h"

namespace ostrel {

PackageScan PackageOptionScan() {
    return [](const std::string& packageText) {
        PackageInfo info = ScanPackage(packageText);
        return PackageOptionNames{std::move(info.integerOptions), std::move(info.stringOptions)};
    };
}

}  // namespace ostrel
