// Data frames, programming a file, the trailer, the checksum lanes and the
// flash detection over the in-memory line.
#include <gtest/gtest.h>

#include "classic/engine/ClassicConnection.h"
#include "classic/engine/ClassicFlashWriter.h"
#include "tests/unit/classic/ClassicSessionFixture.h"

namespace ostrel::test {
namespace {

// 262,144 bytes, the size the detection tests also expect for a size byte of 1.
constexpr std::uint32_t kFlash = 256 * 1024;

class ClassicFlashWriter : public ClassicSessionFixture {
protected:
    ClassicFlashWriter() {
        session.flashSizeBytes = kFlash;
        answerData({0xD0});
    }
    // Frame lengths are accepted; data frames get the answers in turn (the
    // last one repeats).
    void answerData(std::vector<std::uint8_t> answers) {
        target->onWrite = [this, answers](FakeTarget& t, const Bytes& bytes) {
            if (bytes[0] == 0x54 && bytes.size() == 4)
                t.send({bytes[1] == 0x5A ? std::uint8_t{0xAB} : std::uint8_t{0xDA}});
            if (bytes[0] == 0x52) t.send({answers[std::min(frames_++, answers.size() - 1)]});
        };
    }
    // The data of every data frame, joined.
    Bytes dataSent() const {
        Bytes data;
        for (const Bytes& frame : writesStartingWith(0x52)) data.insert(data.end(), frame.begin() + 1, frame.end() - 1);
        return data;
    }
    classic::ClassicFlashWriter writer{session};
    std::size_t frames_ = 0;
};

TEST_F(ClassicFlashWriter, AFrameIsRAndTheDataAndTheirXorAfterItsLength) {
    ASSERT_TRUE(writer.sendDataFrame(Bytes{0x01, 0x02, 0x04}));
    ASSERT_TRUE(writer.sendDataFrame(Bytes{0x08, 0x10, 0x20}));
    EXPECT_EQ(
        target->writes,
        (std::vector<Bytes>{{0x54, 0x00, 0x03, 0x57}, {0x52, 0x01, 0x02, 0x04, 0x55}, {0x52, 0x08, 0x10, 0x20, 0x6A}}));
}

struct ProgrammingFailureCase {
    const char* name;
    bool multi;
    int sends;
};

class ClassicProgrammingFailure : public ClassicFlashWriter,
                                  public ::testing::WithParamInterface<ProgrammingFailureCase> {};

// 0xD5 is repeated for good, so the retry limit is what ends the job: nine sends for a single
// module, one when several are served.
TEST_P(ClassicProgrammingFailure, EndsTheJobAfterItsLastSend) {
    facts.multi = GetParam().multi;
    // The failure message takes its address from the session, so whoever sends a frame has to keep
    // this up to date.
    session.currentAddress = 0x1234;
    answerData({0xD5});
    EXPECT_FALSE(writer.sendDataFrame(Bytes{1, 2, 3, 4}));
    EXPECT_EQ(static_cast<int>(writesStartingWith(0x52).size()), GetParam().sends);
    EXPECT_EQ(state.errorCode(), 66);
    EXPECT_EQ(state.snapshot().status, "Flash Programming failure at 0x00001234");
}

INSTANTIATE_TEST_SUITE_P(Sends, ClassicProgrammingFailure,
                         ::testing::Values(ProgrammingFailureCase{"single", false, 9},
                                           ProgrammingFailureCase{"multi", true, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// The third send gets 0xD0, and the two failures before it leave no error behind.
TEST_F(ClassicFlashWriter, AProgrammingFailureThatClearsIsSentAgain) {
    answerData({0xD5, 0xD5, 0xD0});
    EXPECT_TRUE(writer.sendDataFrame(Bytes{9}));
    EXPECT_EQ(writesStartingWith(0x52).size(), 3u);
}

TEST_F(ClassicFlashWriter, ARefusedFrameIsSentAgainAfterAResynchronisation) {
    target->onWrite = [this](FakeTarget& t, const Bytes& bytes) {
        if (bytes[0] == 0x54) t.send({0xDA});
        if (bytes[0] == 0x52) t.send({frames_++ == 0 ? std::uint8_t{0x15} : std::uint8_t{0xD0}});
        if (bytes == Bytes{0x5A}) t.send({0xA5});
        if (bytes == Bytes{0x06}) t.send({0x06});
    };
    EXPECT_TRUE(writer.sendDataFrame(Bytes{9}));
    EXPECT_EQ(target->resynchronisations, 1);
    EXPECT_EQ(writesStartingWith(0x52).size(), 2u);
}

// The address is reported as an offset here, in contrast to the wording of a programming failure.
TEST_F(ClassicFlashWriter, AnInflateErrorIs67) {
    answerData({0xD4});
    session.currentAddress = 0x400;
    EXPECT_FALSE(writer.sendDataFrame(Bytes{1}));
    EXPECT_EQ(state.errorCode(), 67);
    EXPECT_EQ(state.snapshot().status, "Inflate error at offset 0x00000400");
}

struct FlashEndCase {
    const char* name;
    std::size_t fileSize;
    std::size_t sent;
};

class ClassicFlashEnd : public ClassicFlashWriter, public ::testing::WithParamInterface<FlashEndCase> {};

// The binary starts two plain chunks before the end of the flash.
TEST_P(ClassicFlashEnd, TheLastChunkIsCutAtTheEndOfTheFlash) {
    // Two chunks of 1560 bytes fit before the end. Of 3200 bytes the last 80 are dropped and
    // programFile still returns true; 3000 bytes go out as 1560 and 1440.
    const Bytes data = pattern(GetParam().fileSize);
    file("fw.bin", data);
    ASSERT_TRUE(writer.programFile("fw.bin", kFlash - 3120)) << state.snapshot().status;
    EXPECT_EQ(dataSent(), Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(GetParam().sent)));
    EXPECT_EQ(session.currentAddress, kFlash - 3120 + GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClassicFlashEnd,
                         ::testing::Values(FlashEndCase{"endsExactlyAtTheEnd", 3120, 3120},
                                           FlashEndCase{"runsPastTheEnd", 3200, 3120},
                                           FlashEndCase{"endsBefore", 3000, 3000}),
                         [](const auto& param) { return std::string(param.param.name); });

// 1001 bytes need 3 filler bytes to reach the multiple of four 1004. The 28 bytes of trailer text
// follow, so the address ends at 1032.
TEST_F(ClassicFlashWriter, ThePlainFileAndItsTrailerFillTheLanesAndTheTrailerIsAligned) {
    const Bytes data = pattern(1001);
    file("fw.bin", data);
    ASSERT_TRUE(writer.programFile("fw.bin", 0));
    ASSERT_TRUE(writer.sendTrailer("fw.bin"));
    const auto frames = writesStartingWith(0x52);
    const Bytes trailer(frames.back().begin() + 1, frames.back().end() - 1);
    ASSERT_EQ(trailer.size(), 3u + 28u);
    // Three filler spaces, then the file size as text and a space.
    EXPECT_EQ(std::string(trailer.begin(), trailer.begin() + 8), "   1001 ");
    EXPECT_EQ(trailer.back(), 0x00);
    EXPECT_EQ(trailer[trailer.size() - 2], ' ');
    std::uint8_t lanes[4] = {};
    for (std::size_t i = 0; i < data.size(); ++i) lanes[i % 4] ^= data[i];
    // The lane index restarts at 0 for the trailer, although the file ended in lane 0 and a
    // running count would go on with lane 1. The filler bytes are part of the lanes.
    for (std::size_t i = 0; i < trailer.size(); ++i) lanes[i % 4] ^= trailer[i];
    EXPECT_EQ(Bytes(session.lanes, session.lanes + 4), Bytes(lanes, lanes + 4));
    EXPECT_EQ(session.currentAddress, 1001u + 31u);
    EXPECT_EQ(writesStartingWith(0x54).size(), 2u) << "the length is set for 1001 bytes, then for the trailer";
}

// 2100 bytes go out as 1024, 1024 and 52, and the first frame adds its leading byte and check. The
// header is not sent, but the status counts the rest: 0x834 is 2100. The lanes stay zero, because
// they cover plain data.
TEST_F(ClassicFlashWriter, ACompressedFileIsSentAfterItsHeaderInKilobyteChunksWithoutLanes) {
    Bytes file1(128, 0);
    file1[0] = 'Q', file1[1] = 'X', file1[2] = 0x02, file1[3] = 0x01;
    const Bytes data = pattern(2100);
    file1.insert(file1.end(), data.begin(), data.end());
    file("fw.qpb", file1);
    ASSERT_TRUE(writer.programFile("fw.qpb", 0x1000));
    EXPECT_EQ(dataSent(), data);
    EXPECT_EQ(writesStartingWith(0x52).front().size(), 1024u + 2u);
    EXPECT_EQ(Bytes(session.lanes, session.lanes + 4), Bytes(4, 0));
    EXPECT_EQ(state.snapshot().status, "Inflating fw.qpb in FLASH (0x00000834 bytes sent)");
}

TEST_F(ClassicFlashWriter, EndOfDownloadIsRepeatedTenTimesThen63) {
    target->onWrite = nullptr;
    EXPECT_FALSE(writer.endOfDownload());
    // The check byte follows the usual XOR rule: 0x54 ^ 0x5A ^ 0xA5 = 0xAB.
    EXPECT_EQ(target->count({0x54, 0x5A, 0xA5, 0xAB}), 10);
    EXPECT_EQ(state.errorCode(), 63);
}

struct ChecksumCase {
    const char* name;
    // An empty optional stands for a module that says nothing.
    std::optional<std::uint8_t> answer;
    const char* status;
};

class ClassicChecksum : public ClassicFlashWriter, public ::testing::WithParamInterface<ChecksumCase> {};

TEST_P(ClassicChecksum, AnythingButAnAcknowledgementIs64) {
    target->onWrite = [](FakeTarget& t, const Bytes&) {
        if (GetParam().answer) t.send({*GetParam().answer});
    };
    EXPECT_FALSE(writer.sendChecksum());
    EXPECT_EQ(state.errorCode(), 64);
    EXPECT_EQ(state.snapshot().status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Answers, ClassicChecksum,
                         ::testing::Values(ChecksumCase{"wrong", 0x17, "Download failure ! Incorrect binary checksum"},
                                           ChecksumCase{"other", 0x15, "Send Checksum acknowledgement not received"},
                                           ChecksumCase{"none", std::nullopt,
                                                        "Send Checksum acknowledgement not received"}),
                         [](const auto& param) { return std::string(param.param.name); });

struct DetectionCase {
    const char* name;
    std::uint32_t startAddress;
    std::int32_t code;
};

class ClassicFlashDetection : public ClassicSessionFixture, public ::testing::WithParamInterface<DetectionCase> {};

// A 1001-byte binary needs 1040 bytes from its start address of a 256 KB flash.
TEST_P(ClassicFlashDetection, TheBinaryMustFitFromTheStartAddress) {
    facts.requiredSize = 1040;
    job.startAddress = GetParam().startAddress;
    // Queued before the call, as the module reports its flash unasked: 0x01, the length of the
    // name, the name, and the size in units of 256 KB.
    target->send({0x01, 0x03, 'A', 'B', 'C', 0x01});
    EXPECT_EQ(classic::DetectFlash(session), GetParam().code == 0);
    EXPECT_EQ(state.errorCode(), GetParam().code);
    // Holds for the refused case as well, so the size is stored before the fit is checked.
    EXPECT_EQ(session.flashSizeBytes, kFlash);
}

INSTANTIATE_TEST_SUITE_P(Fits, ClassicFlashDetection,
                         ::testing::Values(DetectionCase{"fits", kFlash - 1040, 0},
                                           DetectionCase{"oneByteShort", kFlash - 1039, 51}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ClassicFlashWriter, FlashDetectionShowsNameAndSizeOrTheFailure) {
    target->onWrite = nullptr;
    // The size byte 0x10 is 16 units of 256 KB, hence the 4096 shown. The session keeps the 256 KB
    // set by the constructor, since a size that is already there is not replaced.
    target->send({0x01, 0x05, 'N', 'O', 'R', '3', '2', 0x10});
    ASSERT_TRUE(classic::DetectFlash(session));
    const auto view = state.snapshot();
    EXPECT_EQ(view.flashName, "NOR32");
    EXPECT_EQ(view.flashSizeText, "4096 Ko");
    EXPECT_EQ(session.flashSizeBytes, kFlash) << "the first detection of the job fixes the size";
    // A first byte of 0x00 in place of 0x01 reports that detection failed, which gives 50.
    target->send({0x00, 0x00, 0x00});
    EXPECT_FALSE(classic::DetectFlash(session));
    EXPECT_EQ(state.errorCode(), 50);
    // The name is announced with 5 characters but one arrives, so the read runs dry and the code
    // is 52, not 50.
    target->send({0x01, 0x05, 'N'});
    EXPECT_FALSE(classic::DetectFlash(session));
    EXPECT_EQ(state.errorCode(), 52);
}

}  // namespace
}  // namespace ostrel::test
