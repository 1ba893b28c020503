// The programs a simulated boot ROM expects the host to install, and the
// comparison of what arrived with them. A transfer may pad the last block
// with zero bytes (to whole words or XMODEM blocks); the downloaders of the
// UART download mode may carry a configuration block patched in by the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::sim::boot {

using Bytes = std::vector<std::uint8_t>;

enum class ProgramKind { Downloader, Uploader, RamApplication };

struct ExpectedProgram {
    ProgramKind kind;
    std::string name;
    Bytes bytes;
};

struct ProgramMatch {
    const ExpectedProgram* program;
    bool patched;  // the configuration block differs, marked "PART"
};

class ExpectedPrograms {
public:
    void add(ExpectedProgram program) { programs_.push_back(std::move(program)); }
    void setFirstStage(Bytes bytes) { firstStage_ = std::move(bytes); }
    bool empty() const { return programs_.empty(); }
    const std::vector<ExpectedProgram>& programs() const { return programs_; }

    // The expected program the image is, padded to a multiple of granularity
    // with zeros; patchable downloaders may differ in their configuration.
    std::optional<ProgramMatch> match(const Bytes& image, std::size_t granularity, bool patchable) const;
    // Where the image departs from the first expected program, for the log.
    std::string describeMismatch(const Bytes& image, std::size_t granularity) const;
    // The host's first stage: the file given, or any image of the length.
    bool isFirstStage(const Bytes& image, std::size_t granularity, std::size_t length) const;

private:
    std::vector<ExpectedProgram> programs_;
    std::optional<Bytes> firstStage_;
};

// A file read whole; false with a message naming it.
bool readWholeFile(const std::string& path, Bytes& bytes, std::string& error);
// A member of a ZIP archive, found without regard to case.
bool readArchiveMember(const std::string& archive, const std::string& member, Bytes& bytes, std::string& error);

}  // namespace ostrel::sim::boot
