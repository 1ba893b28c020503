#include "classic/engine/ClassicCustomizationStep.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicFlashWriter.h"
#include "classic/engine/ClassicWire.h"
#include "formats/custom/cvCustomizationReader.h"

namespace ostrel::classic {
namespace {

using wire::ACK;
constexpr std::uint8_t BLOCK_ACCEPTED = 0xC1;
constexpr std::uint8_t BLOCK_REFUSED = 0xC9;
// The second byte counts the bytes before the check byte, and the last is the XOR of those: 0xCF ^
// 0x02 = 0xCD. The begin message is built the same way with 0x07.
constexpr std::uint8_t END_OF_CUSTOMIZATION[] = {0xCF, 0x02, 0xCD};
constexpr int kSends = 10;
constexpr std::size_t kPiece = 1560;
constexpr std::uint64_t kHeaderLength = 8;

std::uint8_t KindByte(CustomizationKind kind) {
    switch (kind) {
        case CustomizationKind::Volk: return 0xC0;
        case CustomizationKind::Custom: return 0xCC;
        case CustomizationKind::Java: return 0xCB;
    }
    return 0xC0;
}

// Empty for a missing path and for anything but a regular file, such as a directory.
std::optional<std::uint64_t> FileLength(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

// The transfer of one file; a new object is made for each, so reader, writer and byte count start
// afresh.
class CustomizationFile {
public:
    CustomizationFile(ClassicSession& session, const std::string& name, std::uint64_t length)
        : s_(session), writer_(session), name_(name), length_(length) {}

    bool download();

private:
    bool block(std::uint8_t kind, std::uint32_t size);
    bool begin(std::uint8_t kind, std::uint32_t size);
    std::optional<std::uint32_t> placement();
    bool sendData(std::uint32_t address, std::uint32_t size);
    bool illFormed(std::uint32_t at) {
        return s_.state.fail(code::kFile, Format("Ill formed customization file %s at 0x%08X", name_.c_str(), at));
    }
    bool communicationLost() {
        return s_.state.fail(code::kCommunicationLost,
                             Format("Communication lost when programming flash at 0x%08X", s_.currentAddress));
    }

    ClassicSession& s_;
    ClassicFlashWriter writer_;
    cvCustomizationReader reader_;
    std::string name_;
    std::uint64_t length_;
    // Data bytes sent over all blocks of the file, so that progress does not fall back when a new
    // block begins.
    std::uint64_t sent_ = 0;
};

bool CustomizationFile::download() {
    const CustomizationStatus opened = reader_.open(s_.job.pathOf(name_));
    if (opened == CustomizationStatus::CannotOpen)
        return s_.state.fail(code::kFile, "Error while opening file " + name_);
    if (opened != CustomizationStatus::Ok || length_ < kHeaderLength) {
        return s_.state.fail(code::kCustomizationUnknownKind, "Do not know how to parse " + name_);
    }
    s_.state.setProgress(0);
    s_.state.setStatus("Downloading " + name_);
    const std::uint8_t kind = KindByte(reader_.kind());
    for (;;) {
        switch (reader_.nextBlock()) {
            case CustomizationStatus::Ok:
                if (!block(kind, reader_.blockSize())) return false;
                break;
            case CustomizationStatus::IllFormed: return illFormed(s_.currentAddress);
            default: return true;
        }
    }
}

bool CustomizationFile::block(std::uint8_t kind, std::uint32_t size) {
    if (!begin(kind, size)) return false;
    const auto address = placement();
    if (!address) return false;
    if (!sendData(*address, size)) return false;
    // Needed after each block, not just after the file, and before the next begin message goes
    // out.
    if (!writer_.endOfDownload()) return s_.stopped() ? false : communicationLost();
    return true;
}

// Kind, 0x07, 0x00, the size (big-endian) and the XOR of those 7 bytes.
bool CustomizationFile::begin(std::uint8_t kind, std::uint32_t size) {
    // For kind 0xC0 and 0x200 bytes the message is C0 07 00 00 00 02 00 and the XOR C5.
    std::vector<std::uint8_t> message{kind, 0x07, 0x00};
    wire::AppendBig32(message, size);
    wire::AppendXor(message);
    for (int send = 0; send < kSends && !s_.stopped(); ++send) {
        if (s_.port.write(message) && s_.port.waitFor(ACK, s_.timings.blockBeginAnswer)) return true;
    }
    return s_.stopped() ? false : s_.state.fail(code::kAcknowledgement, "Begin Custo acknowledgement not received");
}

// 0xC1, a byte, the address (most significant first), a byte; or 0xC9, a
// byte, the error byte, a byte. The error byte is the job's code; a refusal
// without one (or with 0, which would read as success) gets a code of its own.
std::optional<std::uint32_t> CustomizationFile::placement() {
    const int limit = s_.timings.blockAnswerByte;
    const auto first = s_.port.readByte(limit);
    const auto second = first ? s_.port.readByte(limit) : std::nullopt;
    std::int32_t refusal = code::kCustomizationRefused;
    if (second && *first == BLOCK_ACCEPTED) {
        std::uint8_t bytes[5];
        // Takes the four address bytes together with the byte that closes the answer, which would
        // otherwise be read as the start of the module's next one. The time limit grows with the
        // five bytes.
        if (s_.port.readExact(bytes, 5, 5 * limit) == 5) {
            return wire::Big32(bytes);
        }
    } else if (second && *first == BLOCK_REFUSED) {
        const auto error = s_.port.readByte(limit);
        // The error byte counts only if the closing byte arrives too: C9, a byte, 2A, a byte ends
        // the job with code 42. A cut-off answer keeps kCustomizationRefused.
        if (error && s_.port.readByte(limit) && *error != 0) refusal = *error;
    }
    // A timeout or an unknown first byte ends up here as well, with the same message as a real
    // refusal.
    if (!s_.stopped()) s_.state.fail(refusal, "No free space for file " + name_);
    return std::nullopt;
}

bool CustomizationFile::sendData(std::uint32_t address, std::uint32_t size) {
    std::vector<std::uint8_t> piece(kPiece);
    std::uint32_t done = 0;
    // Set before the first frame so that a loss there is reported at this block's address and not
    // where the last one ended.
    s_.currentAddress = address;
    while (done < size && !s_.stopped()) {
        // A block of 4000 bytes goes out as 1560, 1560 and 880.
        const std::size_t wanted = std::min<std::size_t>(kPiece, size - done);
        // A short read means the file ends before the size its block header promised, and the
        // address reported is where the missing data would have gone.
        if (reader_.readBlock(std::span(piece.data(), wanted)) != wanted) return illFormed(address + done);
        if (!writer_.sendDataFrame(std::span(piece.data(), wanted))) return s_.stopped() ? false : communicationLost();
        done += static_cast<std::uint32_t>(wanted);
        sent_ += wanted;
        s_.currentAddress = address + done;
        s_.state.setStatus(Format("Downloading %s in FLASH at 0x%08X", name_.c_str(), address + done));
        // Measured against the file length, while headers are not counted as sent; the value can
        // therefore end a little below 100.
        s_.state.setProgress(static_cast<int>(sent_ * 100 / std::max<std::uint64_t>(1, length_)));
    }
    // A stop also ends the loop, so a partly sent block must not count as done.
    return !s_.stopped();
}

bool EndCustomization(ClassicSession& s) {
    for (int send = 0; send < kSends && !s.stopped(); ++send) {
        if (s.port.write(END_OF_CUSTOMIZATION) && s.port.waitFor(ACK, s.timings.customizationEndAnswer)) return true;
    }
    return s.stopped() ? false : s.state.fail(code::kAcknowledgement, "End Custo acknowledgement not received");
}

}  // namespace

bool RunCustomizationStep(ClassicSession& s) {
    for (const std::string& name : s.job.customizationFiles) {
        const auto length = FileLength(s.job.pathOf(name));
        // A missing or empty file is passed over without failing the job.
        if (!length || *length == 0) continue;
        if (!CustomizationFile(s, name, *length).download()) return false;
    }
    // Sent even when no file was listed or all were skipped, so the module gets the end message on
    // each run that does not fail.
    return EndCustomization(s);
}

}  // namespace ostrel::classic
