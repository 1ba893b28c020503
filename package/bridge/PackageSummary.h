// What a package archive says of itself, for the people who choose it.
#pragma once

#include <string>

namespace ostrel {

// "Package "name"", then a line with the version when there is one, then
// the errors of the scan; "Cannot read package contents" when the archive
// or its "control" member cannot be read.
std::string PackageSummary(const std::string& archivePath);

}  // namespace ostrel
