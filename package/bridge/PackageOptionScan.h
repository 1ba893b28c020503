// The package scan in the form that the package option lists take.
#pragma once

#include "package/binary/PackageOptions.h"

namespace ostrel {

// Scans a package text with the interpreter: the names that its shared
// block declares, none when it fails to parse.
PackageScan PackageOptionScan();

}  // namespace ostrel
