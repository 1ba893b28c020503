// What a job will send of its files, as far as that is known before it
// starts: the JSON events give it as the job's total.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settings/AppSettings.h"

namespace ostrel {

// The sizes of the listed files added up, or, with a package archive, of
// the members that its statements name. Nothing when only the running
// package decides (a name held in a variable, a file statement under a
// condition or in a loop, the other files of the list) and for an upload,
// which sends no file.
std::optional<std::int64_t> PlannedBytes(const AppSettings& settings);

// The part of that for one package archive.
std::optional<std::int64_t> PackageBytes(const std::string& archivePath);

}  // namespace ostrel
