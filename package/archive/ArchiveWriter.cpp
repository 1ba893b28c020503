#include "package/archive/ArchiveWriter.h"

#include <minizip/zip.h>
#include <zlib.h>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

zip_fileinfo FileInfoOf(const std::tm& time) {
    zip_fileinfo info{};
    // ZIP dates start in 1980, which is tm_year 80. A zeroed tm has tm_year 0 and takes the other
    // branch, where tm_mon stays 0 for January.
    if (time.tm_year >= 80) {
        info.tmz_date.tm_sec = static_cast<uInt>(time.tm_sec);
        info.tmz_date.tm_min = static_cast<uInt>(time.tm_min);
        info.tmz_date.tm_hour = static_cast<uInt>(time.tm_hour);
        info.tmz_date.tm_mday = static_cast<uInt>(time.tm_mday);
        info.tmz_date.tm_mon = static_cast<uInt>(time.tm_mon);
        info.tmz_date.tm_year = static_cast<uInt>(time.tm_year + 1900);
    } else {
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_year = 1980;
    }
    return info;
}

bool WriteEntry(zipFile archive, const ArchiveEntry& entry) {
    const zip_fileinfo info = FileInfoOf(entry.time);
    const int method = entry.deflate ? Z_DEFLATED : 0;
    const int level = entry.deflate ? Z_BEST_COMPRESSION : 0;
    const int zip64 = entry.bytes.size() >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level,
                              zip64) != ZIP_OK)
        return false;
    bool ok = true;
    const char* data = entry.bytes.data();
    std::size_t left = entry.bytes.size();
    while (ok && left > 0) {
        const unsigned piece = left > (1u << 30) ? (1u << 30) : static_cast<unsigned>(left);
        ok = zipWriteInFileInZip(archive, data, piece) == ZIP_OK;
        data += piece;
        left -= piece;
    }
    return zipCloseFileInZip(archive) == ZIP_OK && ok;
}

}  // namespace

void WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (archive == nullptr) throw cvIOException("Cannot write archive " + path);
    bool ok = true;
    for (const auto& entry : entries) {
        if (entry.name.empty() || entry.name.find('\0') != std::string::npos || !WriteEntry(archive, entry)) {
            ok = false;
            break;
        }
    }
    if (zipClose(archive, nullptr) != ZIP_OK || !ok) throw cvIOException("Cannot write archive " + path);
}

}  // namespace ostrel
