// The options that a package archive offers to automation clients: the
// integer and string variables that its shared block declares.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ostrel {

struct PackageOptionNames {
    std::vector<std::string> integerNames;
    std::vector<std::string> stringNames;
};

// Scans a package text and returns the names that its shared block
// declares; a text that fails to parse gives no names. The package
// interpreter supplies it; it never raises.
using PackageScan = std::function<PackageOptionNames(const std::string& packageText)>;

// The names in byte-wise order joined with single spaces, "" when there are
// none, "!ERROR!" when the member "control" of the archive cannot be read.
std::string IntegerOptionNames(const std::string& packagePath, const PackageScan& scan);
std::string StringOptionNames(const std::string& packagePath, const PackageScan& scan);

}  // namespace ostrel
