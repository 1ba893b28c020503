// A sink that takes zlib-compressed bytes (zlib header and checksum) and
// passes the inflated bytes on to another sink, in pieces of at most 16 KiB.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel {

// Where a stream of bytes goes.
class cvByteSink {
public:
    virtual ~cvByteSink() = default;
    virtual void write(const std::uint8_t* data, std::size_t n) = 0;
};

class cvInflatingSink : public cvByteSink {
public:
    explicit cvInflatingSink(cvByteSink& target);
    // Destroying an unfinished sink passes nothing more on.
    ~cvInflatingSink() override;
    cvInflatingSink(const cvInflatingSink&) = delete;
    cvInflatingSink& operator=(const cvInflatingSink&) = delete;

    // Inflates what it can of the data. Bad data raise cvIOException
    // "Uncompression error"; writing after finish raises "Uncompression error:
    // closed stream". Bytes after the end of the compressed stream are ignored.
    void write(const std::uint8_t* data, std::size_t n) override;

    // Passes on the rest of the output. A stream that has not ended raises
    // "Uncompression error". Finishing twice does nothing.
    void finish();

private:
    // One inflate call into the output buffer; passes on what it produced.
    int inflateOnce(int flush);
    void release();

    cvByteSink& target_;
    z_stream stream_{};
    std::vector<std::uint8_t> output_;
    bool streamEnded_ = false;
    bool finished_ = false;
};

}  // namespace ostrel
