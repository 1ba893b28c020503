#include "link/cpu/CpuFamilies.h"

#include <string>

#include "core/Exceptions.h"

namespace ostrel {

const DownloaderRow& DownloaderOf(CpuFamily family, std::string_view failureText, CpuFamilyTable table) {
    const DownloaderRow* row = FindDownloader(family, table);
    if (!row) throw cvBootUnknownCpuException(std::string(failureText));
    return *row;
}

}  // namespace ostrel
