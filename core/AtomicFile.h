// Replaces a whole file in one step: the new content goes into a temporary
// file beside it, reaches the disk, and is then renamed over the old one. A
// crash or kill at any moment leaves the old file or the new one, never a
// cut one; a failed write removes its temporary file and keeps the old file.
// A replacement that succeeds also removes the temporary files that killed
// processes left beside the same file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ostrel {

// A file being replaced, written piece by piece. Nothing changes at `path`
// until Commit; dropped without it, the temporary file goes and the old
// file stays as it was. After a failure Error() gives the system's reason.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the temporary file could not be created.
    bool IsOpen() const { return fd_ >= 0; }
    bool Write(std::string_view content);
    // Syncs the content and renames it over the old file.
    bool Commit();
    const std::string& Error() const { return error_; }

private:
    bool Fail();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    std::string error_;
};

// False when the file could not be replaced; `error` then says why (the
// system's text for the failing step).
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string* error = nullptr);

}  // namespace ostrel
