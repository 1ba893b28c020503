// A plain file opened for binary reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/Exceptions.h"
#include "package/archive/Sources.h"

namespace ostrel {
namespace {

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

    std::size_t read(void* buffer, std::size_t n) override {
        if (ended_ || n == 0) return 0;
        ssize_t count;
        do {
            count = ::read(fd_, buffer, n);
        } while (count < 0 && errno == EINTR);
        if (count < 0) throw cvIOException("Read error while accessing " + path_);
        if (count == 0) ended_ = true;
        read_ += static_cast<std::uint64_t>(count);
        if (read_ >= size_) ended_ = true;
        return static_cast<std::size_t>(count);
    }

    bool atEnd() const override { return ended_; }
    std::uint64_t size() const override { return size_; }
    std::tm modificationTime() const override { return time_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    bool ended_ = false;
    std::tm time_{};
};

}  // namespace

NamedSourcePtr OpenFile(const std::string& path) {
    return std::make_unique<PlainFileSource>(path);
}

}  // namespace ostrel
