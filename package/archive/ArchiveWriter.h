// Writes a ZIP archive from a list of entries: the builtin archive at build
// time, and archives made by tests. Not part of the engine's reading path.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace ostrel {

struct ArchiveEntry {
    std::string name;
    std::string bytes;
    bool deflate = true;
    // Local time stored for the member; 1 January 1980 when left zero.
    std::tm time{};
};

// Writes the entries in order to a new archive at path, replacing any file
// there. Raises cvIOException "Cannot write archive <path>" on failure.
void WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries);

}  // namespace ostrel
