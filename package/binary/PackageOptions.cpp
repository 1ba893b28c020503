/*
 * Reads the member "control" of an archive, has its text scanned and joins one of the two
 * resulting name lists, sorted and with duplicates kept. The public functions differ only in the
 * list that they pick by member pointer.
 */
#include "package/binary/PackageOptions.h"

#include <algorithm>

#include "package/archive/Sources.h"

namespace ostrel {
namespace {

using NamesOf = std::vector<std::string> PackageOptionNames::*;

std::string OptionNames(const std::string& packagePath, const PackageScan& scan, NamesOf which) {
    try {
        const auto control = OpenArchiveMember(packagePath, "control");
        auto names = scan(ReadAll(*control)).*which;
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const auto& name : names) {
            if (!joined.empty()) joined += ' ';
            joined += name;
        }
        return joined;
    } catch (...) {
        // An exception from the scan or the sort ends here too, not just a failed read.
        return "!ERROR!";
    }
}

}  // namespace

std::string IntegerOptionNames(const std::string& packagePath, const PackageScan& scan) {
    return OptionNames(packagePath, scan, &PackageOptionNames::integerNames);
}

std::string StringOptionNames(const std::string& packagePath, const PackageScan& scan) {
    return OptionNames(packagePath, scan, &PackageOptionNames::stringNames);
}

}  // namespace ostrel
