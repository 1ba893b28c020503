// The `files` column: a JSON array of {"path", "size", "sha256"}, one object
// per file of the job, in the job's order.
#pragma once

#include <string>
#include <vector>

#include "journal/JournalRow.h"

namespace ostrel {

std::string FilesToJson(const std::vector<JournalFile>& files);
// What FilesToJson wrote; an entry it cannot read is left out.
std::vector<JournalFile> FilesFromJson(const std::string& json);

// The files' sizes and digests as they are on disk now.
std::vector<JournalFile> DescribeFiles(const std::vector<std::string>& paths);

}  // namespace ostrel
