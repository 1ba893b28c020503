// The stream of a file without a file header: its bytes, then (unless the
// job asks otherwise) a 28-byte trailer that says how long the file is and
// when it was last written. The source keeps a running XOR of everything it
// delivers, four accumulators by stream position modulo 4; those four bytes
// close the transfer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>

#include "link/command/cvStreamSender.h"
#include "package/archive/cvNamedSource.h"

namespace ostrel {

inline constexpr std::size_t kTerminalDataSize = 28;
using TerminalData = std::array<std::uint8_t, kTerminalDataSize>;

// "<size> MMDDYY hh:mm" in a field of spaces, NUL after the text, and the
// last byte NUL.
TerminalData MakeTerminalData(std::uint64_t fileSize, const std::tm& lastWrite);

// Feeds the stream sender from a named source, optionally followed by the
// trailer, and reports how many bytes it has handed out.
class FileStreamSource : public ByteSource {
public:
    using Progress = std::function<void(std::uint64_t delivered)>;

    FileStreamSource(cvNamedSource& file, const TerminalData* trailer, Progress progress = {});

    std::size_t read(std::uint8_t* buffer, std::size_t count) override;

    // The four accumulators in the order of the position remainders 0..3.
    const std::array<std::uint8_t, 4>& runningXor() const { return xor_; }
    std::uint64_t delivered() const { return delivered_; }

private:
    void account(const std::uint8_t* bytes, std::size_t count);

    cvNamedSource& file_;
    const TerminalData* trailer_;
    Progress progress_;
    std::size_t trailerSent_ = 0;
    bool fileDone_ = false;
    std::uint64_t delivered_ = 0;
    std::array<std::uint8_t, 4> xor_{};
};

}  // namespace ostrel
