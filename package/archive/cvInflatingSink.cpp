#include "package/archive/cvInflatingSink.h"

#include <algorithm>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

constexpr std::size_t kOutputSize = 16 * 1024;

}  // namespace

cvInflatingSink::cvInflatingSink(cvByteSink& target) : target_(target), output_(kOutputSize) {
    if (inflateInit(&stream_) != Z_OK) throw cvIOException("Uncompression error");
}

cvInflatingSink::~cvInflatingSink() { release(); }

void cvInflatingSink::write(const std::uint8_t* data, std::size_t n) {
    if (finished_) throw cvIOException("Uncompression error: closed stream");
    // zlib counts input in 32-bit units: feed large writes in slices.
    while (n > 0 && !streamEnded_) {
        const auto slice = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = slice;
        while (stream_.avail_in > 0 && !streamEnded_) {
            const int result = inflateOnce(Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END) throw cvIOException("Uncompression error");
        }
        data += slice;
        n -= slice;
    }
}

void cvInflatingSink::finish() {
    if (finished_) return;
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    for (;;) {
        const int result = inflateOnce(Z_FINISH);
        if (result == Z_STREAM_END) break;
        // With Z_FINISH zlib reports a full output buffer as Z_BUF_ERROR: more to come.
        if (result == Z_BUF_ERROR && stream_.avail_out == 0) continue;
        throw cvIOException("Uncompression error");
    }
    release();
    finished_ = true;
}

int cvInflatingSink::inflateOnce(int flush) {
    stream_.next_out = output_.data();
    stream_.avail_out = static_cast<uInt>(output_.size());
    const int result = inflate(&stream_, flush);
    if (result == Z_STREAM_END) streamEnded_ = true;
    const std::size_t produced = output_.size() - stream_.avail_out;
    if (produced > 0) target_.write(output_.data(), produced);
    return result;
}

void cvInflatingSink::release() {
    if (finished_) return;
    inflateEnd(&stream_);
    finished_ = true;
}

}  // namespace ostrel
