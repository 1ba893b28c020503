#include "core/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <utility>

namespace ostrel {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp";

// A symbolic link keeps pointing at the file it names: that file is replaced.
std::filesystem::path TargetOf(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        const auto target = std::filesystem::canonical(path, error);
        if (!error) return target;
    }
    return path;
}

std::filesystem::path DirectoryOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// A new file beside `target`, named after it and this process
// (`<name>.tmp<pid>-<n>`), created with the permissions of the file it
// replaces (the usual ones when there is none).
int CreateTemporary(const std::filesystem::path& target, std::string& name) {
    static std::atomic<unsigned> counter{0};
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    for (;;) {
        name = target.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
               std::to_string(counter++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd >= 0 && replacing) ::fchmod(fd, old.st_mode & 07777);
        return fd;
    }
}

// The process that made a temporary file `<file>.tmp<pid>-<n>` of `file`,
// or 0 when the name is not one.
pid_t WriterOf(std::string_view name, std::string_view file) {
    if (!name.starts_with(file)) return 0;
    name.remove_prefix(file.size());
    if (!name.starts_with(kTemporaryMark)) return 0;
    name.remove_prefix(kTemporaryMark.size());
    const auto dash = name.find('-');
    const std::string_view pid = name.substr(0, dash);
    const std::string_view count = dash == std::string_view::npos ? "" : name.substr(dash + 1);
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(pid) || !digits(count)) return 0;
    const long long number = std::stoll(std::string(pid));
    return number <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(number) : 0;
}

bool ProcessIsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Removes what writers killed in the middle of a replacement left beside
// `target`; a file of a process that still runs is its own.
void RemoveStaleTemporaries(const std::filesystem::path& target) {
    const std::string file = target.filename().string();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(DirectoryOf(target), error), end; !error && entry != end;
         entry.increment(error)) {
        const pid_t writer = WriterOf(entry->path().filename().string(), file);
        std::error_code ignored;  // another process may have removed it first
        if (writer > 0 && writer != ::getpid() && ProcessIsGone(writer))
            std::filesystem::remove(entry->path(), ignored);
    }
}

// Makes the rename itself durable. Some file systems cannot sync a
// directory; the file is in place either way, so this is not a failure.
void SyncDirectory(const std::filesystem::path& directory) {
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path) : target_(TargetOf(path).string()) {
    fd_ = CreateTemporary(target_, temporary_);
    if (fd_ < 0) Fail();
}

FileReplacement::~FileReplacement() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(temporary_.c_str());
}

bool FileReplacement::Fail() {
    error_ = std::strerror(errno);
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
        ::unlink(temporary_.c_str());
    }
    return false;
}

bool FileReplacement::Write(std::string_view content) {
    if (fd_ < 0) return false;
    while (!content.empty()) {
        const ssize_t written = ::write(fd_, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written == 0) errno = EIO;
        if (written <= 0) return Fail();
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Closing reports a deferred write error; only a whole file is renamed.
bool FileReplacement::Commit() {
    if (fd_ < 0) return false;
    if (::fsync(fd_) != 0) return Fail();
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = std::strerror(errno);
        ::unlink(temporary_.c_str());
        return false;
    }
    SyncDirectory(DirectoryOf(target_));
    RemoveStaleTemporaries(target_);
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error) {
    FileReplacement file(path);
    if (file.Write(content) && file.Commit()) return true;
    if (error) *error = file.Error();
    return false;
}

}  // namespace ostrel
