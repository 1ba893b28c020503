// Streaming into a scripted target: frame sizes, announcements, storage
// answers, retries and the media errors that end a stream.
#include <gtest/gtest.h>

#include <numeric>

#include "core/Exceptions.h"
#include "link/command/cvStreamSender.h"
#include "tests/unit/link/FakeLink.h"

namespace ostrel {
namespace {

using test::Bytes;
using test::FakeLink;
using test::FakeTarget;

// A downloader that takes every announcement and stores every frame; a
// frame's storage answer can be replaced.
struct Downloader {
    // Holds the data of frames answered with 0xD4, 0x55 only; with another frameAnswer it stays
    // empty.
    Bytes flash;
    // Sizes in order of arrival, with the end marker 0x5AA5 among them.
    std::vector<int> announced;
    std::vector<int> frameLengths;
    std::vector<int> sequence;
    // Two answers in one: 0xD4 says the frame was taken, 0x55 that it was stored. It is sent for
    // each frame, repeats included, so a test sets it before sending.
    Bytes frameAnswer = {0xD4, 0x55};

    // The callback keeps a pointer to this object, so the object must stay in place while the link
    // can still write.
    void attach(FakeTarget& target) {
        target.onWrite = [this](FakeTarget& t, const Bytes& w) { answer(t, w); };
    }
    void answer(FakeTarget& t, const Bytes& w) {
        if (w[0] == 'T') {
            // The size is big-endian: 0x06, 0x18 is 1560.
            const int size = (w[1] << 8) | w[2];
            announced.push_back(size);
            t.send({0xD4});
            // The end marker needs a storage answer as well, since it closes the stream; an
            // ordinary size is only taken.
            if (size == 0x5AA5) t.send({0x55});
        } else if (w[0] == 'R') {
            sequence.push_back(w[1]);
            // A data frame is the letter, a sequence number, the data and a check byte, so three
            // bytes are not data.
            frameLengths.push_back(static_cast<int>(w.size()) - 3);
            std::uint8_t check = 0;
            // The check is the XOR of everything before it, the letter and the sequence number
            // included.
            for (std::size_t i = 0; i + 1 < w.size(); ++i) check ^= w[i];
            EXPECT_EQ(check, w.back());
            if (frameAnswer == Bytes{0xD4, 0x55}) flash.insert(flash.end(), w.begin() + 2, w.end() - 1);
            t.send(frameAnswer);
        }
    }
};

Bytes Pattern(std::size_t size) {
    Bytes data(size);
    // i * 7 alone repeats every 256 bytes. The added i >> 8 shifts each block, so byte 0 is 0 and
    // byte 256 is 1, and data put in the wrong block shows.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return data;
}

TEST(StreamSender, CutsTheSourceAndAnnouncesEachNewSize) {
    FakeLink f;
    Downloader target;
    target.attach(*f.target);
    const Bytes data = Pattern(3200);
    MemoryByteSource source(data.data(), data.size());
    cvStreamSender sender(f.link, source);
    sender.send();
    // 3200 bytes are two full frames of 1560 and a rest of 80.
    EXPECT_EQ(target.frameLengths, (std::vector<int>{1560, 1560, 80}));
    // The second full frame has the size already announced, so only the change to 80 and the end
    // marker are announced.
    EXPECT_EQ(target.announced, (std::vector<int>{1560, 80, 0x5AA5}));
    EXPECT_EQ(target.sequence, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(target.flash, data);
    EXPECT_EQ(f.target->handshakes, 0);
}

TEST(StreamSender, EmptySourceSendsOnlyTheEndMarker) {
    FakeLink f;
    Downloader target;
    target.attach(*f.target);
    MemoryByteSource source(nullptr, 0);
    cvStreamSender(f.link, source).send();
    // No data frame and no announcement of size 0: the end marker alone, closed by the XOR of its
    // three bytes.
    EXPECT_EQ(f.target->written, (Bytes{'T', 0x5A, 0xA5, 'T' ^ 0x5A ^ 0xA5}));
}

TEST(StreamSender, StillWorkingExtendsTheStorageWait) {
    FakeLink f;
    Downloader target;
    // The answer becomes 0xD4, twenty times 0xD8 for "still working", then 0x55.
    target.frameAnswer = {0xD4};
    target.frameAnswer.insert(target.frameAnswer.end(), 20, 0xD8);
    target.frameAnswer.push_back(0x55);
    target.attach(*f.target);
    const Bytes data = Pattern(10);
    MemoryByteSource source(data.data(), data.size());
    cvStreamSender sender(f.link, source);
    sender.sendDataFrame(data.data(), data.size());
    // The number moves on once the frame is stored.
    EXPECT_EQ(sender.sequenceNumber(), 1);
    // Reads: announcement answer, frame answer, then 21 storage waits.
    const std::vector<int>& waits = f.target->readTimeouts;
    ASSERT_EQ(waits.size(), 23u);
    // Each 0xD8 lengthens the next wait by a tenth of the current one: 18000, 19800, 21780. After
    // twenty of them the factor is about 6.7, which the last check tells apart from adding 1800
    // each time, a factor of 3.
    EXPECT_EQ(waits[2], 18000);
    EXPECT_EQ(waits[3], 19800);
    EXPECT_EQ(waits[4], 21780);
    EXPECT_GT(waits[22], 18000 * 6);
}

TEST(StreamSender, WrongAnswerToAFrameIsRetriedThenGivesUp) {
    FakeLink f;
    Downloader target;
    target.frameAnswer = {0x06};  // ACK instead of "taken"
    target.attach(*f.target);
    const Bytes data = Pattern(100);
    MemoryByteSource source(data.data(), data.size());
    cvStreamSender sender(f.link, source);
    try {
        sender.sendDataFrame(data.data(), data.size());
        FAIL();
    } catch (const cvMediaDataTransferException& e) {
        EXPECT_EQ(e.code(), 194);
    }
    EXPECT_EQ(target.frameLengths.size(), 3u);
    // The frame goes out three times, and the handshake follows every failed try, the last one
    // included.
    EXPECT_EQ(f.target->handshakes, 3);
}

TEST(StreamSender, StorageErrorsEndTheStreamAtOnce) {
    const std::pair<std::uint8_t, ErrorCode> cases[] = {{0x45, 193}, {0x18, 195}, {0x19, 190}};
    for (const auto& [answer, code] : cases) {
        FakeLink f;
        Downloader target;
        // The frame itself is taken; the error comes in place of the storage answer and decides
        // the exception's code.
        target.frameAnswer = {0xD4, answer};
        target.attach(*f.target);
        const Bytes data = Pattern(16);
        MemoryByteSource source(data.data(), data.size());
        try {
            cvStreamSender(f.link, source).send();
            FAIL() << int(answer);
        } catch (const cvMediaException& e) {
            EXPECT_EQ(e.code(), code);
        }
        // One frame shows that a storage error is not retried, unlike a wrong answer to the frame.
        EXPECT_EQ(target.frameLengths.size(), 1u);
    }
}

TEST(StreamSender, RefusedAnnouncementIsRepeatedWithoutHandshake) {
    FakeLink f;
    int tries = 0;
    f.target->onWrite = [&](FakeTarget& t, const Bytes&) {
        t.send({++tries < 3 ? std::uint8_t{0x15} : std::uint8_t{0xD4}});
    };
    MemoryByteSource source(nullptr, 0);
    cvStreamSender sender(f.link, source);
    EXPECT_EQ(sender.setFrameSize(512), Answer::Accepted);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(f.target->handshakes, 0);
}

TEST(StreamSender, SilentTargetEndsTheStreamAsAnExitWithCode140) {
    FakeLink f;
    const Bytes data = Pattern(16);
    MemoryByteSource source(data.data(), data.size());
    try {
        cvStreamSender(f.link, source).send();
        FAIL();
    } catch (const cvExitException& e) {
        // No callback is set, so even the first announcement gets no answer. After three
        // handshakes the stream ends with the time-out code 140, and not as a media error.
        EXPECT_EQ(e.code(), 140);
    }
    EXPECT_EQ(f.target->handshakes, 3);
}

TEST(StreamSender, RefusesFramesOutsideItsSizes) {
    FakeLink f;
    MemoryByteSource source(nullptr, 0);
    cvStreamSender sender(f.link, source);
    const Bytes big(cvStreamSender::kMaxDataLength + 1);
    EXPECT_THROW(sender.sendDataFrame(big.data(), 0), cvArgumentException);
    EXPECT_THROW(sender.sendDataFrame(big.data(), big.size()), cvArgumentException);
    // Both lengths are refused before anything goes out, the announcement included.
    EXPECT_TRUE(f.target->written.empty());
}

}  // namespace
}  // namespace ostrel
