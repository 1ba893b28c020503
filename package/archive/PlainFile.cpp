// A plain file opened for binary reading. Small reads (a stream's frames)
// are served from a read-ahead block, so that a download does not make one
// system call per frame.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <cerrno>
#include <cstring>

#include "core/Exceptions.h"
#include "package/archive/Sources.h"

namespace ostrel {
namespace {

constexpr std::size_t kReadAhead = 16 * 1024;

class PlainFileSource : public cvNamedSource {
public:
    explicit PlainFileSource(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {};
        // Only regular files: a directory or a device has no length to send.
        if (fd_ < 0 || ::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
            if (fd_ >= 0) ::close(fd_);
            throw cvIOException("Cannot open file " + path);
        }
        size_ = static_cast<std::uint64_t>(status.st_size);
        ended_ = size_ == 0;
        ::localtime_r(&status.st_mtime, &time_);
    }

    ~PlainFileSource() override { ::close(fd_); }

    // Fills the whole buffer unless the file ends first, as a plain read of
    // a regular file does.
    std::size_t read(void* buffer, std::size_t n) override {
        auto* out = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < n && !ended_) {
            if (aheadHead_ == aheadEnd_ && n - done >= kReadAhead) {
                done += delivered(readFile(out + done, n - done));
                continue;
            }
            if (aheadHead_ == aheadEnd_) {
                if (ahead_.empty()) ahead_.resize(kReadAhead);
                aheadHead_ = 0;
                aheadEnd_ = readFile(ahead_.data(), ahead_.size());
            }
            const std::size_t count = std::min(n - done, aheadEnd_ - aheadHead_);
            std::memcpy(out + done, ahead_.data() + aheadHead_, count);
            aheadHead_ += count;
            done += delivered(count);
        }
        return done;
    }

    bool atEnd() const override { return ended_; }
    std::uint64_t size() const override { return size_; }
    std::tm modificationTime() const override { return time_; }

private:
    std::size_t readFile(void* buffer, std::size_t n) {
        ssize_t count;
        do {
            count = ::read(fd_, buffer, n);
        } while (count < 0 && errno == EINTR);
        if (count < 0) throw cvIOException("Read error while accessing " + path_);
        return static_cast<std::size_t>(count);
    }

    // Counts what was handed out; the end is reached at the file's size or
    // when the file gives nothing more.
    std::size_t delivered(std::size_t count) {
        read_ += count;
        if (count == 0 || read_ >= size_) ended_ = true;
        return count;
    }

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    bool ended_ = false;
    std::tm time_{};
    std::vector<std::uint8_t> ahead_;  // allocated at the first small read
    std::size_t aheadHead_ = 0;
    std::size_t aheadEnd_ = 0;
};

}  // namespace

NamedSourcePtr OpenFile(const std::string& path) { return std::make_unique<PlainFileSource>(path); }

}  // namespace ostrel
