#include "link/command/cvStreamSender.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/frame/Checks.h"
#include "link/frame/cvTargetLink.h"

namespace ostrel {
namespace {

constexpr std::uint8_t kFrameSizeMark = 'T';
constexpr std::uint8_t kDataMark = 'R';

// The storage wait grows by a tenth whenever the target says it still works.
int Extended(int timeoutMs) {
    // Whole-number steps: 18000 becomes 19800, then 21780. The product is made in 64 bits and
    // capped at INT_MAX.
    return static_cast<int>(std::min<long long>(INT_MAX, static_cast<long long>(timeoutMs) * 110 / 100));
}

}  // namespace

std::size_t MemoryByteSource::read(std::uint8_t* buffer, std::size_t count) {
    // offset_ never passes size_, so the difference cannot wrap below zero.
    const std::size_t n = std::min(count, size_ - offset_);
    if (n == 0) return 0;  // an empty source may have no data pointer at all
    std::memcpy(buffer, data_ + offset_, n);
    offset_ += n;
    return n;
}

cvStreamSender::cvStreamSender(cvTargetLink& link, ByteSource& source, StreamTimeouts timeouts)
    : link_(link), source_(source), timeouts_(timeouts) {}

Answer cvStreamSender::setFrameSize(std::uint16_t size) {
    std::uint8_t message[4] = {kFrameSizeMark};
    PutBigEndian16(message + 1, size);
    // The XOR covers the three bytes before it: size 1560 travels as 54 06 18 4A.
    message[3] = XorCheck(message, sizeof message);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        try {
            link_.writeRaw(message, sizeof message);
            const Answer answer = link_.receiveAnswer(timeouts_.answerMs);
            if (answer == Answer::Accepted) {
                // Set only once accepted. The end marker is stored too and exceeds kMaxDataLength,
                // so a data frame sent afterwards announces its length again.
                frameSize_ = size;
                return answer;
            }
            if (answer == Answer::Nak) continue;
            throw cvPortGarbageException();
        } catch (const cvPortException&) {
            DebugOutput("cvStreamSender::setFrameSize port exception\n");
            // A handshake that fails here ends the call, whatever tries are left.
            link_.resynchronise(timeouts_.resyncMs);
        }
    }
    throw cvPortTimeoutException();
}

void cvStreamSender::sendDataFrame(const std::uint8_t* data, std::size_t length) {
    if (data == nullptr || length == 0 || length > kMaxDataLength) throw cvArgumentException();
    if (length != frameSize_) setFrameSize(static_cast<std::uint16_t>(length));
    // send() reads the source straight into place; other callers' data is copied.
    if (data != chunk()) std::memmove(chunk(), data, length);
    buffer_[0] = kDataMark;
    // Fixed before the loop, so each repeat carries the same number.
    buffer_[1] = sequence_;
    // For 1560 data bytes the check lands at index 1562, and 1563 bytes are sent.
    buffer_[length + 2] = XorOf(buffer_.data(), length + 2);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        try {
            if (tryDataFrame(length + 3)) return;
        } catch (const cvPortException&) {
            DebugOutput("cvStreamSender port exception sendDataFrame\n");
        }
        link_.resynchronise(timeouts_.resyncMs);
    }
    throw cvMediaDataTransferException();
}

// One try: true once the frame is stored, false when it must be repeated.
// The target's storage errors end the stream at once.
bool cvStreamSender::tryDataFrame(std::size_t frameLength) {
    link_.writeRaw(buffer_.data(), static_cast<int>(frameLength));
    const Answer answer = link_.receiveAnswer(timeouts_.answerMs);
    if (answer == Answer::Nak) return false;
    if (answer != Answer::Accepted) throw cvPortGarbageException();
    for (int wait = timeouts_.storageMs;;) {
        switch (link_.receiveAnswer(wait)) {
            case Answer::StillWorking: wait = Extended(wait); break;
            case Answer::Complete: ++sequence_; return true;
            case Answer::Error: throw cvMediaWriteException();
            case Answer::Corrupt: throw cvMediaWriteDataException();
            case Answer::Refused: throw cvMediaOverflowException();
            default: return false;
        }
    }
}

void cvStreamSender::send() {
    try {
        while (const std::size_t n = source_.read(chunk(), kChunkSize)) sendDataFrame(chunk(), n);
        setFrameSize(kEndOfStream);
        if (link_.receiveAnswer(timeouts_.answerMs) != Answer::Complete) throw cvPortGarbageException();
    } catch (const cvPortException& failure) {
        DebugOutput("cvStreamSender fatal port exception send\n");
        throw cvExitException(failure.code());
    }
}

}  // namespace ostrel
