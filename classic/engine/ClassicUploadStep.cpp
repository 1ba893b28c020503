#include "classic/engine/ClassicUploadStep.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicWire.h"

namespace ostrel::classic {
namespace {

using wire::ACK;
using wire::NAK;
using wire::XorOf;
// The last byte is the XOR of the first three.
constexpr std::uint8_t ENTER[] = {0xAF, 0x00, 0x20, 0x8F};
constexpr std::uint8_t REQUEST = 0xAA;
constexpr std::uint8_t END_OF_REGION = 0xAE;
constexpr std::uint8_t REWIND = 0xA5;
constexpr std::uint8_t DATA = 0xA0;
constexpr std::uint32_t NOTHING_LEFT = 0xEFEFEFEF;

class Upload {
public:
    explicit Upload(ClassicSession& session) : s_(session), size_(session.job.uploadSize) {}

    bool run();

private:
    // Request means ask again from offset_, whether the last frame was taken or refused. Failed
    // also covers a stop by the user, for which no error code is set.
    enum class Next { Request, Done, Failed };

    bool enter();
    bool createFile();
    Next exchange();
    Next rewind();
    Next data();
    Next resynchronised(const char* failure, std::int32_t failureCode = code::kUpload);
    void request();
    std::uint32_t remaining() const { return offset_ < size_ ? size_ - offset_ : 0; }

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    ClassicSession& s_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::uint32_t size_;
    std::uint32_t offset_ = 0;
};

bool Upload::enter() {
    for (;;) {
        if (s_.stopped()) return false;
        s_.port.write(ENTER);
        const auto answer = s_.port.readByte(s_.timings.uploadAnswer);
        if (answer == ACK) return true;
        // A wrong answer is purged and the command sent again, without a limit on attempts; only
        // silence leads to a resynchronisation, whose failure ends the step.
        if (answer) {
            s_.port.purge();
        } else if (!s_.port.resynchronise()) {
            return s_.stopped() ? false : s_.state.fail(code::kUpload, "Cannot enter upload mode");
        }
    }
}

bool Upload::createFile() {
    const std::string path =
        s_.job.uploadDirectory.empty() ? s_.job.uploadFileName : s_.job.uploadDirectory + "/" + s_.job.uploadFileName;
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (file_) return true;
    return s_.state.fail(code::kUploadFile, "Error while opening file for upload");
}

void Upload::request() {
    // At offset 0x100 the message is AA 00 00 01 00 AB; once nothing remains, the marker takes the
    // place of the offset.
    const std::uint32_t value = remaining() == 0 ? NOTHING_LEFT : offset_;
    std::vector<std::uint8_t> message{REQUEST};
    wire::AppendBig32(message, value);
    wire::AppendXor(message);
    s_.port.write(message);
}

Upload::Next Upload::resynchronised(const char* failure, std::int32_t failureCode) {
    if (s_.port.resynchronise()) return Next::Request;
    if (!s_.stopped()) s_.state.fail(failureCode, failure);
    return Next::Failed;
}

// 0xA5, offset (big-endian) and a check byte: the six XOR to 0.
Upload::Next Upload::rewind() {
    // All six bytes start as 0xA5 and the read fills the last five, so frame[0] keeps the tag for
    // the XOR.
    std::vector<std::uint8_t> frame(6, REWIND);
    if (s_.port.readExact(frame.data() + 1, 5, s_.timings.uploadFrameRest) < 5) {
        return resynchronised("Upload error: truncated frame");
    }
    const std::uint32_t to = wire::Big32(&frame[1]);
    // A rewind may name the current offset or an earlier one; a later one would leave a gap in the
    // file.
    if (XorOf(frame) != 0 || to > offset_) {
        s_.port.writeByte(NAK);
        return Next::Request;
    }
    offset_ = to;
    std::fseek(file_.get(), static_cast<long>(offset_), SEEK_SET);
    s_.port.writeByte(ACK);
    return Next::Request;
}

// 0xA0, n (big-endian), n data bytes, the data check and the frame check.
Upload::Next Upload::data() {
    std::vector<std::uint8_t> frame{DATA, 0, 0};
    const auto high = s_.port.readByte(s_.timings.uploadAnswer);
    const auto low = high ? s_.port.readByte(s_.timings.uploadAnswer) : std::nullopt;
    if (!low) return resynchronised("Truncated data frame", code::kUploadTruncated);
    frame[1] = *high;
    frame[2] = *low;
    const std::size_t n = (std::size_t{*high} << 8) | *low;
    // Three header bytes, n data bytes and two checks; n comes from two bytes, so it is at most
    // 65535.
    frame.resize(3 + n + 2);
    if (s_.port.readExact(frame.data() + 3, n + 2, s_.timings.uploadFrameRest) < n + 2) {
        s_.port.pause(s_.timings.uploadTruncatedPause);
        return resynchronised("Truncated data frame", code::kUploadTruncated);
    }
    // A frame past the requested region would make the file longer than asked.
    if (XorOf(frame) != 0 || frame[3 + n] != UploadDataCheck(&frame[3], n, offset_) || n > remaining()) {
        s_.port.writeByte(NAK);
        return Next::Request;
    }
    // The ACK follows the write, so data that fwrite did not take is not acknowledged.
    if (std::fwrite(&frame[3], 1, n, file_.get()) != n) {
        s_.state.fail(code::kUploadFile, "Error while writing the upload file");
        return Next::Failed;
    }
    s_.port.writeByte(ACK);
    offset_ += static_cast<std::uint32_t>(n);
    // Above offset 42949672 the product with 100 no longer fits 32 bits, hence the 64-bit operand;
    // the maximum prevents a division by zero.
    s_.state.setProgress(static_cast<int>(std::uint64_t{offset_} * 100 / std::max<std::uint32_t>(1, size_)));
    s_.state.setStatus(Format("Retrieving data from address 0x%08X", s_.job.uploadStartAddress + offset_));
    return Next::Request;
}

Upload::Next Upload::exchange() {
    request();
    const auto answer = s_.port.readByte(s_.timings.uploadAnswer);
    if (!answer) {
        const Next next = resynchronised("Target does not answer");
        s_.port.purge();
        return next;
    }
    if (*answer != ACK) return Next::Request;
    const auto kind = s_.port.readByte(s_.timings.uploadAnswer);
    if (!kind) return resynchronised("Upload error: truncated frame");
    switch (*kind) {
        case END_OF_REGION:
            if (remaining() == 0) return Next::Done;
            s_.port.write(std::vector<std::uint8_t>{NAK, NAK});
            return Next::Request;
        case REWIND: return rewind();
        case DATA: return data();
        default: s_.port.writeByte(NAK); return Next::Request;
    }
}

bool Upload::run() {
    if (!enter()) return false;
    s_.state.setProgress(0);
    s_.state.setStatus("Uploading flash...");
    if (!createFile()) return false;
    for (;;) {
        if (s_.stopped()) return false;
        switch (exchange()) {
            case Next::Done:
                return std::fflush(file_.get()) == 0 ||
                       s_.state.fail(code::kUploadFile, "Error while writing the upload file");
            case Next::Failed: return false;
            case Next::Request: break;
        }
    }
}

}  // namespace

std::uint8_t UploadDataCheck(const std::uint8_t* data, std::size_t count, std::uint32_t offset) {
    std::uint8_t check = 0;
    for (std::size_t j = 0; j < count; ++j) {
        // Bytes 10 01 at offset 4 give (0x20 | 2) ^ (0x02 | 2) = 0x22 ^ 0x02 = 0x20; the cast
        // drops the bits above the eighth.
        check ^= static_cast<std::uint8_t>((data[j] << 1) | ((offset + j) >> 1));
    }
    return check;
}

bool RunUploadStep(ClassicSession& s) { return Upload(s).run(); }

}  // namespace ostrel::classic
