#include "classic/engine/ClassicFlashWriter.h"

#include <algorithm>
#include <vector>

#include "classic/engine/ClassicBinary.h"
#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicWire.h"

namespace ostrel::classic {
namespace {

constexpr std::uint8_t FRAME_LENGTH = 0x54;
constexpr std::uint8_t FRAME_LENGTH_ACCEPTED = 0xDA;
constexpr std::uint8_t DATA_FRAME = 0x52;
constexpr std::uint8_t STORED = 0xD0;
constexpr std::uint8_t PROGRAMMING_FAILED = 0xD5;
constexpr std::uint8_t INFLATE_ERROR = 0xD4;
using wire::ACK;
using wire::NAK;
constexpr std::uint8_t CHECKSUM_WRONG = 0x17;
constexpr std::uint8_t END_OF_DOWNLOAD_ANSWER = 0xAB;
constexpr std::uint8_t END_OF_DOWNLOAD[] = {0x54, 0x5A, 0xA5, 0xAB};
constexpr int kEndOfDownloadSends = 10;
constexpr int kMaxDataSends = 9;
constexpr std::size_t kPlainChunk = 1560;
constexpr std::size_t kCompressedChunk = 1024;
constexpr std::size_t kTrailerText = 27;

// Size, month, day and year, hour and minute, padded to 27 characters and
// ended by a zero byte.
std::vector<std::uint8_t> TrailerText(std::uint64_t size, const std::tm& date) {
    std::string text = Format("%llu %02i%02i%02i %02i:%02i", static_cast<unsigned long long>(size), date.tm_mon + 1,
                              date.tm_mday, date.tm_year % 100, date.tm_hour, date.tm_min);
    text.resize(kTrailerText, ' ');
    text.push_back('\0');
    return {text.begin(), text.end()};
}

}  // namespace

bool ClassicFlashWriter::setFrameLength(std::size_t length) {
    // The session remembers the accepted length, so a run of full chunks needs one message and a
    // shorter last chunk one more. After a NAK the message is repeated without resynchronising.
    while (s_.frameLength != length) {
        if (s_.stopped()) return s_.state.fail(code::kFrameSize, "Could not change frame size");
        if (!frameLengthAnswered(length) && !s_.port.resynchronise()) {
            return s_.state.fail(code::kFrameSize, "Could not change frame size");
        }
    }
    return true;
}

// True once the length is current or the module asked for the message again;
// false when the answer calls for a resynchronisation.
bool ClassicFlashWriter::frameLengthAnswered(std::size_t length) {
    const std::size_t data = length - 2;
    const std::uint8_t message[] = {FRAME_LENGTH, static_cast<std::uint8_t>(data >> 8), static_cast<std::uint8_t>(data),
                                    static_cast<std::uint8_t>(FRAME_LENGTH ^ (data >> 8) ^ (data & 0xFF))};
    if (!s_.port.write(message)) return false;
    const auto answer =
        s_.port.readByte(s_.facts.multi ? s_.timings.frameLengthAnswerMulti : s_.timings.frameLengthAnswer);
    if (answer == FRAME_LENGTH_ACCEPTED) s_.frameLength = length;
    return answer == FRAME_LENGTH_ACCEPTED || answer == NAK;
}

bool ClassicFlashWriter::sendDataFrame(std::span<const std::uint8_t> data) {
    if (!setFrameLength(data.size() + 2)) return false;
    std::vector<std::uint8_t> frame{DATA_FRAME};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(wire::XorOf(data, DATA_FRAME));
    const std::uint32_t at = s_.currentAddress;
    for (int sends = 1;; ++sends) {
        if (s_.stopped()) return true;
        s_.port.write(frame);
        const auto answer = s_.port.readByte(s_.timings.dataAnswer);
        if (s_.stopped() || answer == STORED) return true;
        // This answer leads to a plain resend, without resynchronising, until the ninth send has
        // failed; sends repeated after a resynchronisation count too. With multi set, the first
        // such answer is final.
        if (answer == PROGRAMMING_FAILED) {
            if (s_.facts.multi || sends >= kMaxDataSends) {
                return s_.state.fail(code::kProgramming, Format("Flash Programming failure at 0x%08X", at));
            }
            continue;
        }
        if (answer == INFLATE_ERROR) return s_.state.fail(code::kInflate, Format("Inflate error at offset 0x%08X", at));
        // Silence or an unknown byte: the frame is sent again only if the resynchronisation
        // succeeds. The error code tells the two cases apart.
        if (!s_.port.resynchronise()) {
            const std::int32_t failure = answer ? code::kUnexpectedAnswer : code::kCommunicationLost;
            return s_.state.fail(failure, Format("Communication lost when programming flash at 0x%08X", at));
        }
    }
}

std::size_t ClassicFlashWriter::fitToFlash(std::size_t length) const {
    // A size of 0 sets no limit. With 0x200000 bytes of flash and the address at 0x1FFF00, a chunk
    // of 1560 bytes is cut to 256.
    if (s_.flashSizeBytes == 0) return length;
    if (s_.currentAddress >= s_.flashSizeBytes) return 0;
    return std::min<std::size_t>(length, s_.flashSizeBytes - s_.currentAddress);
}

void ClassicFlashWriter::addToLanes(std::span<const std::uint8_t> data, std::uint64_t counter) {
    // programFile() passes the offset in the file as the counter, so a byte's lane does not depend
    // on how the file was split into chunks.
    for (std::uint8_t byte : data) s_.lanes[counter++ % 4] ^= byte;
}

bool ClassicFlashWriter::programFile(const std::string& name, std::uint32_t address) {
    ClassicBinary binary;
    if (!binary.open(s_.job.pathOf(name))) return s_.state.fail(code::kFile, "Error while opening file " + name);
    const bool compressed = binary.compressed();
    s_.state.setStatus("Downloading " + std::string(compressed ? "compressed file " : "") + name);
    std::fill(std::begin(s_.lanes), std::end(s_.lanes), 0);
    s_.currentAddress = address;
    std::vector<std::uint8_t> chunk(compressed ? kCompressedChunk : kPlainChunk);
    std::uint64_t sent = 0;
    for (std::size_t n = binary.read(chunk.data(), fitToFlash(chunk.size())); n > 0 && !s_.stopped();
         n = binary.read(chunk.data(), fitToFlash(chunk.size()))) {
        const std::span<const std::uint8_t> data(chunk.data(), n);
        if (!compressed) addToLanes(data, sent);
        if (!sendDataFrame(data)) return false;
        sent += n;
        s_.currentAddress += static_cast<std::uint32_t>(n);
        s_.state.setStatus(
            compressed
                ? Format("Inflating %s in FLASH (0x%08X bytes sent)", name.c_str(), static_cast<unsigned>(sent))
                : Format("Downloading %s in FLASH at 0x%08X", name.c_str(), static_cast<unsigned>(address + sent)));
        s_.state.setProgress(static_cast<int>(sent * 100 / std::max<std::uint64_t>(1, binary.fileLength())));
    }
    if (binary.readFailed()) return s_.state.fail(code::kFile, "Error while reading file " + name);
    return true;
}

bool ClassicFlashWriter::sendTrailer(const std::string& name) {
    const char* failure = "Problem while sending binary file size and date";
    ClassicBinary binary;
    if (!binary.open(s_.job.pathOf(name))) return s_.state.fail(code::kTrailer, failure);
    // Spaces bring the text to a four-byte boundary: an address ending in hex digit 2 takes two,
    // an aligned one none.
    std::vector<std::uint8_t> data((4 - s_.currentAddress % 4) % 4, ' ');
    const auto text = TrailerText(binary.fileLength(), binary.modificationTime());
    data.insert(data.end(), text.begin(), text.end());
    addToLanes(data, 0);
    if (!sendDataFrame(data)) return s_.stopped() ? false : s_.state.fail(code::kTrailer, failure);
    s_.currentAddress += static_cast<std::uint32_t>(data.size());
    return true;
}

bool ClassicFlashWriter::endOfDownload() {
    for (int send = 0; send < kEndOfDownloadSends && !s_.stopped(); ++send) {
        if (s_.port.write(END_OF_DOWNLOAD) && s_.port.waitFor(END_OF_DOWNLOAD_ANSWER, s_.timings.endOfDownloadAnswer)) {
            return true;
        }
    }
    return s_.state.fail(code::kAcknowledgement, "End Of Download acknowledgement not received");
}

bool ClassicFlashWriter::sendChecksum() {
    // The lanes go out bare, with no frame byte or checksum around them, and only once: a wrong
    // answer or silence fails without another try.
    s_.port.write(s_.lanes);
    const auto answer = s_.port.readByte(s_.timings.checksumAnswer);
    if (answer == ACK) return true;
    if (answer == CHECKSUM_WRONG) return s_.state.fail(code::kChecksum, "Download failure ! Incorrect binary checksum");
    return s_.state.fail(code::kChecksum, "Send Checksum acknowledgement not received");
}

}  // namespace ostrel::classic
