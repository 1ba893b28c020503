// A member of a ZIP archive, read through minizip and inflated as it goes.
#include <minizip/unzip.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Exceptions.h"
#include "package/archive/Sources.h"

namespace ostrel {
namespace {

// minizip's case-insensitive comparison of member names.
constexpr int kCaseInsensitive = 2;

// The constructor opens the archive and then the member. read_ counts the inflated bytes handed
// out; when it reaches size_ the member is closed, while the archive stays open until destruction.
// An empty member is at its end as soon as it is opened.
class ArchiveMemberSource : public cvNamedSource {
public:
    ArchiveMemberSource(const std::string& archivePath, const std::string& member)
        : archivePath_(archivePath), member_(member) {
        archive_ = unzOpen64(archivePath.c_str());
        if (archive_ == nullptr) throw cvIOException("Cannot access package " + archivePath);
        try {
            openMember();
        } catch (...) {
            // The destructor does not run when a constructor throws, so the archive handle has to
            // be released here.
            close();
            throw;
        }
    }

    ~ArchiveMemberSource() override { close(); }

    std::size_t read(void* buffer, std::size_t n) override {
        if (atEnd() || n == 0) return 0;
        // minizip takes an unsigned length but returns the count as an int, so a larger request is
        // cut to INT_MAX and the caller gets a short read.
        const auto wanted = static_cast<unsigned>(std::min<std::size_t>(n, INT_MAX));
        const int count = unzReadCurrentFile(archive_, buffer, wanted);
        if (count < 0) throw readError();
        if (count == 0) throw readError();  // the data end before the declared size
        read_ += static_cast<std::uint64_t>(count);
        // With a size of 10000 and requests of 4096, reads of 4096, 4096 and 1808 bytes bring
        // read_ to 10000, and the third closes the member. A checksum error thus surfaces in the
        // last read, after earlier pieces were handed out.
        if (read_ >= size_) finishMember();
        return static_cast<std::size_t>(count);
    }

    bool atEnd() const override { return read_ >= size_; }
    std::uint64_t size() const override { return size_; }
    std::tm modificationTime() const override { return time_; }

private:
    void openMember() {
        // c_str() ends at the first NUL, so without this test a name with text after a NUL would
        // find the member named by the part before it.
        if (member_.find('\0') != std::string::npos ||
            unzLocateFile(archive_, member_.c_str(), kCaseInsensitive) != UNZ_OK)
            throw cvIOException("Cannot find " + member_ + " in package " + archivePath_);
        if (unzOpenCurrentFile(archive_) != UNZ_OK)
            throw cvIOException("Cannot find open file " + member_ + " in package " + archivePath_);
        memberOpen_ = true;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw cvIOException("Cannot query file in archive " + archivePath_);
        size_ = info.uncompressed_size;
        time_.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
        time_.tm_min = static_cast<int>(info.tmu_date.tm_min);
        time_.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
        time_.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
        time_.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
        // minizip gives the full year while std::tm counts from 1900: 2024 becomes 124. Months
        // count from 0 in both.
        time_.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
        time_.tm_isdst = -1;
    }

    // Closing the member checks its CRC once all declared bytes are read, so
    // that damaged data never pass for a good member.
    void finishMember() {
        // Cleared before the call, so that close() does not close the member a second time when
        // this throws.
        memberOpen_ = false;
        if (unzCloseCurrentFile(archive_) != UNZ_OK) throw readError();
    }

    cvIOException readError() const {
        return cvIOException("Read error while accessing " + member_ + " in package " + archivePath_);
    }

    void close() {
        if (archive_ == nullptr) return;
        if (memberOpen_) unzCloseCurrentFile(archive_);
        unzClose(archive_);
        archive_ = nullptr;
    }

    std::string archivePath_;
    std::string member_;
    unzFile archive_ = nullptr;
    bool memberOpen_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    std::tm time_{};
};

}  // namespace

NamedSourcePtr OpenArchiveMember(const std::string& archivePath, const std::string& member) {
    return std::make_unique<ArchiveMemberSource>(archivePath, member);
}

}  // namespace ostrel
