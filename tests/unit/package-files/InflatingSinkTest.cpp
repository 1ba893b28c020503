#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "core/Exceptions.h"
#include "package/archive/cvInflatingSink.h"

namespace ostrel {
namespace {

// Keeps everything it is given and the size of each piece.
struct RecordingSink : cvByteSink {
    std::string bytes;
    std::vector<std::size_t> pieces;
    // Copies the bytes during the call, so nothing depends on the caller's buffer afterwards. A
    // write of zero bytes would still add an entry to pieces.
    void write(const std::uint8_t* data, std::size_t n) override {
        bytes.append(reinterpret_cast<const char*>(data), n);
        pieces.push_back(n);
    }
};

std::string Compress(const std::string& text) {
    uLongf length = compressBound(text.size());
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(text.data()), text.size(),
              9);
    out.resize(length);
    return out;
}

void Write(cvInflatingSink& sink, const std::string& bytes) {
    sink.write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string Text(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; text.size() < n; ++i) text += "line " + std::to_string(i * i) + "\n";
    return text;
}

TEST(InflatingSink, PassesInflatedBytesOnInPiecesOfAtMost16KiB) {
    const std::string text = Text(300000);
    const std::string packed = Compress(text);
    RecordingSink target;
    cvInflatingSink sink(target);
    // A null pointer with length 0 is allowed, even before the stream has begun.
    sink.write(nullptr, 0);
    for (std::size_t at = 0; at < packed.size(); at += 999) Write(sink, packed.substr(at, 999));
    sink.finish();
    // A second finish after success does nothing.
    sink.finish();
    EXPECT_EQ(target.bytes, text);
    for (const auto piece : target.pieces) {
        EXPECT_GT(piece, 0u);
        EXPECT_LE(piece, 16384u);
    }
}

TEST(InflatingSink, AnEmptyStreamGivesNothingAndTrailingBytesAreIgnored) {
    RecordingSink target;
    cvInflatingSink sink(target);
    // Even empty text compresses to a stream with a header and an end, so this succeeds where
    // writing nothing at all fails.
    Write(sink, Compress("") + "trailing");
    sink.finish();
    EXPECT_TRUE(target.pieces.empty());
}

TEST(InflatingSink, FailuresAreIoErrors) {
    const std::string packed = Compress(Text(50000));
    struct Case {
        std::string name;
        std::function<void(cvInflatingSink&)> action;
        std::string message;
    };
    const Case cases[] = {
        {"garbage", [](cvInflatingSink& s) { Write(s, "not compressed at all"); }, "Uncompression error"},
        {"truncated",
         [&](cvInflatingSink& s) {
             Write(s, packed.substr(0, packed.size() / 2));
             s.finish();
         },
         "Uncompression error"},
        {"nothing", [](cvInflatingSink& s) { s.finish(); }, "Uncompression error"},
        {"after finish",
         [&](cvInflatingSink& s) {
             Write(s, packed);
             s.finish();
             Write(s, "x");
         },
         "Uncompression error: closed stream"},
    };
    for (const auto& c : cases) {
        RecordingSink target;
        cvInflatingSink sink(target);
        try {
            c.action(sink);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const cvIOException& error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
    }
}

}  // namespace
}  // namespace ostrel
