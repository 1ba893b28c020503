// The host side of the memory upload against an in-memory uploader: the
// region check, block order, refused and repeated blocks, size
// announcements, and the faults that end the upload.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "link/frame/Checks.h"
#include "link/upload/MemoryUpload.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/unit/steps/FakeDownloader.h"
#include "tests/unit/steps/RecordingReporter.h"

namespace ostrel {
namespace {

using test::BigEndian32;
using test::Bytes;
using test::Concat;

// A different seed shifts all bytes by the same amount, so blocks of equal length can still be
// told apart in the file.
Bytes Data(std::size_t size, unsigned seed) {
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return data;
}

// Kind, sequence, two check bytes, then the data. The check pair covers the data alone, not the
// sequence number.
Bytes Block(std::uint8_t sequence, const Bytes& data) {
    const auto check = SumCheckPair(data.data(), data.size());
    return Concat({{'R', sequence, check[0], check[1]}, data});
}

// Announces the size of the blocks that follow, in four big-endian bytes; 0 ends the upload.
Bytes Size(std::uint32_t size) { return Concat({{'T'}, BigEndian32(size)}); }

// Answers the start command with the first block size, then sends its
// messages one by one: after the host accepts a block at once, otherwise
// after the host's next resynchronisation (the start, a size announcement,
// a refused message, or one the host never answered).
class FakeUploader {
public:
    std::vector<Bytes> startCommands;
    std::vector<std::uint8_t> answers;  // what the host answered to messages

    FakeUploader(test::FakeTarget& target, std::uint32_t firstSize, std::vector<Bytes> messages)
        : firstSize_(firstSize), messages_(std::move(messages)) {
        // Both hooks capture this, so the object must stay in place for as long as the line is in
        // use.
        target.onWrite = [this](test::FakeTarget& t, const Bytes& bytes) { take(t, bytes); };
        target.onResynchronised = [this](test::FakeTarget& t) {
            // answered_ is false between a message and the host's reply, so a resynchronisation in
            // that state means the host gave the message no answer.
            if (uploading_ && (waitingForResync_ || !answered_)) sendNext(t);
        };
    }

private:
    void take(test::FakeTarget& t, const Bytes& bytes) {
        if (!uploading_) {
            if (bytes.size() >= 3 && bytes[1] == 0xEE) {
                startCommands.emplace_back(bytes.begin() + 2, bytes.end() - 1);
                t.send(Concat(
                    {{0x06, 0xD4}, BigEndian32(1), {0xAA}, BigEndian32(0), test::Frame(BigEndian32(firstSize_))}));
            } else if (bytes == Bytes{0x06} && !startCommands.empty()) {
                uploading_ = true;
                waitingForResync_ = true;
            }
            return;
        }
        answers.push_back(bytes.at(0));
        answered_ = true;
        const bool acceptedBlock = bytes[0] == 0x06 && lastKind_ == 'R';
        if (acceptedBlock)
            sendNext(t);
        else
            waitingForResync_ = true;
    }

    void sendNext(test::FakeTarget& t) {
        waitingForResync_ = false;
        answered_ = false;
        // Once the script is used up the uploader falls silent.
        if (next_ >= messages_.size()) return;
        const Bytes& message = messages_[next_++];
        lastKind_ = message.empty() ? 0 : message[0];
        t.send(message);
        // The host need not answer a lone or unknown byte, so the next message is released by the
        // resynchronisation alone.
        if (message.size() <= 1 || (lastKind_ != 'R' && lastKind_ != 'T')) waitingForResync_ = true;
    }

    std::uint32_t firstSize_;
    std::vector<Bytes> messages_;
    std::size_t next_ = 0;
    std::uint8_t lastKind_ = 0;
    bool uploading_ = false;
    bool waitingForResync_ = false;
    bool answered_ = true;
};

struct Upload {
    test::TempDir dir{"upload"};
    test::FakeLink line;
    test::RecordingReporter reporter;
    cvCommandChannel channel{line.link, &reporter};
    UploadRequest request{dir.file("flash.bin"), false, 0x1000, 0x100, 0x200000};

    std::uint64_t run() { return UploadMemory({line.link, channel, reporter}, request); }
    Bytes file() const {
        const std::string text = test::TempDir::read(request.path);
        return Bytes(text.begin(), text.end());
    }
};

TEST(UploadRegion, CheckedAgainstTheFlashSize) {
    struct Case {
        bool whole;
        std::uint32_t start, size, flash;
        bool accepted;
        std::uint32_t wantStart, wantSize;
    };
    // A whole upload ignores start and size and takes the flash from 0. Otherwise the end may
    // touch the flash size but not pass it: 0x1FF000 + 0x1000 is exactly 0x200000, while 0x1F0000
    // + 0x20000 is 0x210000 and is refused.
    const Case cases[] = {
        {true, 0x1000, 0x10, 0x200000, true, 0, 0x200000},
        {false, 0, 0x200000, 0x200000, true, 0, 0x200000},
        {false, 0, 0x200001, 0x200000, false, 0, 0},
        {false, 0x1F0000, 0x20000, 0x200000, false, 0, 0},
        {false, 0xFFFFFFFF, 2, 0x200000, false, 0, 0},  // no wrap-around
        {false, 0x1FF000, 0x1000, 0x200000, true, 0x1FF000, 0x1000},
    };
    for (const Case& c : cases) {
        const UploadRequest request{"x", c.whole, c.start, c.size, c.flash};
        if (c.accepted) {
            const UploadRegion region = CheckedUploadRegion(request);
            EXPECT_EQ(region.start, c.wantStart);
            EXPECT_EQ(region.size, c.wantSize);
        } else {
            EXPECT_THROW(CheckedUploadRegion(request), cvMediaOverflowException) << c.start << "+" << c.size;
        }
    }
}

TEST(MemoryUpload, RegionPastTheFlashLeavesAnEmptyFileAndAsksNothing) {
    Upload u;
    u.dir.write("flash.bin", "the previous upload");
    u.request.start = 0x1FFFFF;
    u.request.size = 2;
    try {
        u.run();
        ADD_FAILURE();
    } catch (const cvMediaOverflowException& e) {
        EXPECT_EQ(e.code(), 190);
    }
    EXPECT_TRUE(std::filesystem::exists(u.request.path));
    EXPECT_TRUE(u.file().empty());
    EXPECT_TRUE(u.line.target->written.empty());
}

TEST(MemoryUpload, FileThatCannotBeCreated) {
    Upload u;
    u.request.path = u.dir.file("no/such/dir/flash.bin");
    try {
        u.run();
        ADD_FAILURE();
    } catch (const cvIOException& e) {
        EXPECT_EQ(e.message(), "Cannot open " + u.request.path + ": No such file or directory");
    }
}

// Message scripts and the file they must leave.
TEST(MemoryUpload, BlockExchanges) {
    const Bytes a = Data(16, 1), b = Data(16, 2), c = Data(16, 3), small = Data(5, 4);
    Bytes corrupt = Block(1, a);
    corrupt.back() ^= 0x01;
    Bytes cut = Block(1, a);
    cut.resize(10);
    struct Case {
        const char* label;
        std::vector<Bytes> messages;
        Bytes file;
        std::vector<std::uint8_t> answers;
    };
    const std::vector<Case> cases = {
        {"blocks in order",
         {Block(1, a), Block(2, b), Block(3, c), Size(0)},
         Concat({a, b, c}),
         {0x06, 0x06, 0x06, 0x06}},
        {"end right after the start", {Size(0)}, {}, {0x06}},
        {"a smaller last block",
         {Block(1, a), Size(5), Block(2, small), Size(0)},
         Concat({a, small}),
         {0x06, 0x06, 0x06, 0x06}},
        {"bad check pair is refused and repeated", {corrupt, Block(2, a), Size(0)}, a, {0x45, 0x06, 0x06}},
        {"repeated block is acknowledged once more and dropped",
         {Block(1, a), Block(1, a), Block(3, b), Size(0)},
         Concat({a, b}),
         {0x06, 0x06, 0x06, 0x06}},
        {"block cut short is asked again", {cut, Block(2, a), Size(0)}, a, {0x06, 0x06}},
        {"size cut short is refused", {Bytes{'T', 0, 0}, Block(1, a), Size(0)}, a, {0x45, 0x06, 0x06}},
        {"ten unexpected bytes are tolerated",
         {{0x99}, {0x98}, {0x97}, {0x96}, {0x95}, {0x94}, {0x93}, {0x92}, {0x91}, {0x90}, Block(1, a), Size(0)},
         a,
         {0x06, 0x06}},
        {"size above the largest block is refused", {Size(8193), Block(1, a), Size(0)}, a, {0x45, 0x06, 0x06}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Upload u;
        FakeUploader uploader(*u.line.target, 16, k.messages);
        try {
            EXPECT_EQ(u.run(), k.file.size());
        } catch (const cvBaseException& e) {
            ADD_FAILURE() << "failed with " << e.code();
            continue;
        }
        EXPECT_EQ(u.file(), k.file);
        EXPECT_EQ(uploader.answers, k.answers);
        EXPECT_EQ(uploader.startCommands,
                  (std::vector<Bytes>{Concat({{0x60}, BigEndian32(0x1000), BigEndian32(0x100)})}));
        EXPECT_EQ(u.reporter.statuses, (std::vector<std::string>{"Starting upload...", "Uploading the memory..."}));
        EXPECT_EQ(u.reporter.transferTotal, 0x100u);
    }
}

TEST(MemoryUpload, SequenceNumbersAcrossTheSignedBoundary) {
    // 127 blocks, then block 127 once more while the count is 128: an older
    // block, not one from the future.
    std::vector<Bytes> messages;
    Bytes expected;
    for (int n = 1; n <= 127; ++n) {
        const Bytes data = Data(4, static_cast<unsigned>(n));
        messages.push_back(Block(static_cast<std::uint8_t>(n), data));
        expected.insert(expected.end(), data.begin(), data.end());
    }
    // The repeat uses up number 128, so new data goes on at 129.
    messages.push_back(messages.back());
    for (int n = 129; n <= 300; ++n) {
        const Bytes data = Data(4, static_cast<unsigned>(n));
        // The cast wraps the number to one byte: block 256 is sent as 0 and block 300 as 44.
        messages.push_back(Block(static_cast<std::uint8_t>(n), data));
        expected.insert(expected.end(), data.begin(), data.end());
    }
    messages.push_back(Size(0));
    Upload u;
    FakeUploader uploader(*u.line.target, 4, messages);
    u.run();
    EXPECT_EQ(u.file(), expected);
}

TEST(MemoryUpload, FaultsThatEndTheUpload) {
    const Bytes a = Data(16, 1);
    struct Case {
        const char* label;
        std::uint32_t firstSize;
        std::vector<Bytes> messages;
        ErrorCode code;
    };
    std::vector<Bytes> garbage(11, Bytes{0x99});
    garbage.push_back(Block(1, a));
    const std::vector<Case> cases = {
        {"block from the future", 16, {Block(2, a)}, 141},
        {"eleven unexpected bytes", 16, garbage, 141},
        {"first block size too large", 8193, {}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Upload u;
        u.dir.write("flash.bin", "the previous upload");
        FakeUploader uploader(*u.line.target, k.firstSize, k.messages);
        try {
            u.run();
            ADD_FAILURE();
        } catch (const cvBaseException& e) {
            EXPECT_EQ(e.code(), k.code);
        }
        // Nothing of the failed upload is left: the previous file stays whole.
        EXPECT_EQ(test::TempDir::read(u.request.path), "the previous upload");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(u.dir.path()), {}), 1);
    }
}

TEST(MemoryUpload, AFullDiskKeepsThePreviousFileAndSaysWhy) {
    Upload u;
    u.dir.write("flash.bin", "the previous upload");
    std::vector<Bytes> blocks;
    for (std::uint8_t n = 1; n <= 16; ++n) blocks.push_back(Block(n, Data(16, n)));
    blocks.push_back(Size(0));
    FakeUploader uploader(*u.line.target, 16, blocks);
    try {
        const test::FileSizeLimit full(100);
        u.run();
        ADD_FAILURE();
    } catch (const cvIOException& e) {
        EXPECT_EQ(e.code(), 130);
        EXPECT_EQ(e.message(), "Cannot write into " + u.request.path + ": File too large");
    }
    EXPECT_EQ(test::TempDir::read(u.request.path), "the previous upload");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(u.dir.path()), {}), 1);
}

// The read-back of a verify bounds the failed attempts at one block in a
// row; an upload job leaves the uploader to repeat it for ever.
TEST(MemoryUpload, ABoundedReadGivesUpAfterTenFailedAttemptsAtOneBlock) {
    const Bytes a = Data(16, 1), b = Data(16, 2);
    // Each block after the given number of refused copies (each under the
    // next header number, as the host counts them), then the end; `lost`
    // messages before them never come, so the host's waits time out.
    auto region = [&](int lost, int failuresAtA, int failuresAtB) {
        std::vector<Bytes> messages(static_cast<std::size_t>(lost), Bytes{});
        std::uint8_t header = 0;
        for (const auto& [data, failures] : {std::pair{a, failuresAtA}, std::pair{b, failuresAtB}}) {
            for (int i = 0; i < failures; ++i) {
                Bytes corrupt = Block(++header, data);
                corrupt.back() ^= 0x01;
                messages.push_back(corrupt);
            }
            messages.push_back(Block(++header, data));
        }
        messages.push_back(Size(0));
        return messages;
    };
    struct Case {
        const char* label;
        std::vector<Bytes> messages;
        int limit;
        bool readsAll;
    };
    const std::vector<Case> cases = {
        {"ten refused blocks", region(0, 10, 0), 10, false},
        {"ten lost messages", region(10, 0, 0), 10, false},
        {"nine failures at each block", region(0, 9, 9), 10, true},
        {"no bound", region(0, 30, 0), 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Upload u;
        FakeUploader uploader(*u.line.target, 16, k.messages);
        Bytes read;
        const UploadSink sink = [&](const std::uint8_t* data, std::size_t size) {
            read.insert(read.end(), data, data + size);
        };
        try {
            ReadRegion({u.line.link, u.channel, u.reporter}, {0x1000, 32}, sink, {}, k.limit);
            EXPECT_TRUE(k.readsAll);
            EXPECT_EQ(read, Concat({a, b}));
        } catch (const cvVerifyException& e) {
            EXPECT_FALSE(k.readsAll);
            EXPECT_EQ(e.code(), 97);
            EXPECT_EQ(e.message(), "no valid block after 10 attempts");
            EXPECT_TRUE(read.empty());
        }
    }
}

}  // namespace
}  // namespace ostrel
