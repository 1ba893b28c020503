// The job thread over the in-memory line: start validation, a stop in the
// middle of a long wait, and the steps' customization and upload answers
// that the simulated module cannot be made to give.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "classic/engine/CDownloadThread.h"
#include "classic/engine/ClassicBoot.h"
#include "classic/engine/ClassicCustomizationStep.h"
#include "classic/engine/ClassicStartValidation.h"
#include "classic/engine/ClassicUploadStep.h"
#include "tests/unit/classic/ClassicSessionFixture.h"

namespace ostrel::test {
namespace {

// Offsets 8 to 31 and the data keep the filler 0x11; just the magic, version, size and address are
// set. Address 1099 is 0x044B and is stored as 4B 04 00 00 from offset 32.
Bytes Packed(std::uint16_t version, std::uint32_t inflated, std::uint32_t address) {
    Bytes file(200, 0x11);
    file[0] = 'Q', file[1] = 'X', file[2] = static_cast<std::uint8_t>(version), file[3] = version >> 8;
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(inflated >> (8 * i));
    for (int i = 0; i < 4; ++i) file[32 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    return file;
}

struct ValidationCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    // Zero, together with an empty message, means the start is accepted.
    std::int32_t code;
    std::string message;
};

// The session fixture already brings the test base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second test base.
class ClassicStartValidation : public ClassicSessionFixture, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(ClassicStartValidation, RefusesBeforeAThreadIsMade) {
    for (const auto& [name, bytes] : GetParam().files) {
        file(name, bytes);
        job.binaries.push_back(name);
    }
    // Takes the job alone, with no thread or line involved, so a refusal costs nothing to undo.
    const classic::StartRefusal refusal = classic::ValidateStart(job);
    EXPECT_EQ(refusal.code, GetParam().code);
    EXPECT_EQ(refusal.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Binaries, ClassicStartValidation,
    ::testing::Values(
        ValidationCase{"oneBinary", {{"a.bin", Bytes(10)}}, 0, ""},
        ValidationCase{"apart", {{"a.qpb", Packed(0x101, 1000, 0)}, {"b.qpb", Packed(0x101, 10, 1100)}}, 0, ""},
        ValidationCase{"headerTooNew",
                       {{"a.qpb", Packed(0x103, 10, 0)}},
                       120,
                       "Fatal error : Ostrel version too old to handle a.qpb"},
        ValidationCase{"twoPlainBinaries",
                       {{"a.bin", Bytes(10)}, {"b.bin", Bytes(10)}},
                       121,
                       "Fatal error : same binary download start address (0x00000000)\na.bin has the same start "
                       "address as b.bin"},
        ValidationCase{"lessThan100BytesApart",
                       {{"hi.qpb", Packed(0x101, 10, 1099)}, {"lo.qpb", Packed(0x101, 1000, 0)}},
                       122,
                       "Fatal error : binary download overlapping\nhi.qpb overlaps lo.qpb"},
        ValidationCase{
            "sevenBinaries",
            {{"1.bin", {}}, {"2.bin", {}}, {"3.bin", {}}, {"4.bin", {}}, {"5.bin", {}}, {"6.bin", {}}, {"7.bin", {}}},
            123,
            "Too many binaries: a job announces at most 6, and this one has 7"}),
    [](const auto& param) { return std::string(param.param.name); });

// A Hornbeam module that boots, loads, connects and takes the speed code,
// then never answers the start frame.
class ClassicThreadStop : public ClassicSessionFixture {
protected:
    ClassicThreadStop() {
        dir.write(classic::RamDownloaderName(1), "downloader");
        target->waitWhenEmpty = true;
        target->onWrite = [this](FakeTarget& t, const Bytes& bytes) {
            if (bytes.size() > 100) {
                std::lock_guard lock(mutex_);
                startFrameSent_ = true;
                seen_.notify_all();
            } else if (bytes == Bytes{0x5A}) {
                t.send({0xA5});
            } else if (bytes == Bytes{0x06}) {
                t.send({0x06});
                if (!versionSent_) t.send({1, 0, 0, 1}), versionSent_ = true;
            } else if (bytes.size() != 1 && bytes != Bytes{0x00, 0x00}) {
                t.send({0x06});  // boot frame, packets
            } else if (bytes == Bytes{0x07}) {
                t.send({0x06});
            }
        };
    }
    std::mutex mutex_;
    std::condition_variable seen_;
    bool startFrameSent_ = false;
    bool versionSent_ = false;
};

TEST_F(ClassicThreadStop, AStopDuringTheStartFrameWaitEndsTheJobAtOnce) {
    classic::CDownloadThread thread;
    job.portName = "COM3";
    thread.setJob(job);
    thread.setProgramDirectory(dir.path().string());
    thread.setProgramVersion(std::array<std::uint8_t, 3>{1, 0, 0});
    // A wait that is never waited out: the test would hang if the stop
    // did not end it.
    timings.startFrameAnswer = 24 * 3600 * 1000;
    thread.setTimings(timings);
    thread.setLineFactory([this](const std::string&) { return std::make_unique<FakeLine>(target); });
    ASSERT_TRUE(thread.start());
    {
        std::unique_lock lock(mutex_);
        seen_.wait(lock, [this] { return startFrameSent_; });
    }
    thread.stop();
    const auto view = thread.view();
    EXPECT_EQ(view.errorCode, 1);
    EXPECT_EQ(view.status, "Process aborted by user");
    EXPECT_FALSE(view.running);
}

class ClassicCustomization : public ClassicSessionFixture {
protected:
    void refuseWith(std::uint8_t error) {
        target->onWrite = [error](FakeTarget& t, const Bytes& bytes) {
            if (bytes[0] == 0xCC) t.send({0x06, 0xC9, 0x00, error, 0x00});
        };
    }
    Bytes cus() const {
        Bytes bytes{'Q', 'C', 'U', 'S', 'C', 'U', 'S', 'T', 'V', 'O', 'L', 'K', 4, 0, 0, 0, 1, 2, 3, 4};
        return bytes;
    }
};

// A non-zero refusal byte is passed on unchanged as the error code. Zero would read as no error at
// all, so the step has to replace it with 81. The second run uses the same session and must
// overwrite the 0x35 of the first.
TEST_F(ClassicCustomization, ARefusalByteIsTheJobsCodeAndZeroIsNeverSuccess) {
    file("c.cus", cus());
    job.customizationFiles = {"c.cus"};
    refuseWith(0x35);
    EXPECT_FALSE(classic::RunCustomizationStep(session));
    EXPECT_EQ(state.errorCode(), 0x35);
    EXPECT_EQ(state.snapshot().status, "No free space for file c.cus");
    refuseWith(0x00);
    EXPECT_FALSE(classic::RunCustomizationStep(session));
    EXPECT_EQ(state.errorCode(), 81);
}

TEST_F(ClassicCustomization, EmptyAndHeaderOnlyFilesSendNoBlock) {
    file("empty.cus", {});
    file("header.cus", {'Q', 'C', 'U', 'S', 'J', 'A', 'V', 'A'});
    file("volk.cus", {'V', 'O', 'L', 'K'});
    job.customizationFiles = {"empty.cus", "header.cus"};
    target->onWrite = [](FakeTarget& t, const Bytes& bytes) {
        if (bytes[0] == 0xCF) t.send({0x06});
    };
    EXPECT_TRUE(classic::RunCustomizationStep(session)) << state.snapshot().status;
    EXPECT_EQ(target->writes, (std::vector<Bytes>{{0xCF, 0x02, 0xCD}}));
    job.customizationFiles = {"volk.cus"};
    EXPECT_FALSE(classic::RunCustomizationStep(session));
    EXPECT_EQ(state.errorCode(), 80);
    EXPECT_EQ(state.snapshot().status, "Do not know how to parse volk.cus");
}

TEST(ClassicUploadCheck, MixesEachByteWithItsOffset) {
    // The values make the shift overflow. 0x80 loses its top bit and leaves 0x08, 0x01 gives 0x0A,
    // 0xFF gives 0xFF, and together they make 0xFD.
    const std::uint8_t data[] = {0x80, 0x01, 0xFF};
    // (0x80<<1 | 0x10>>1) ^ (0x01<<1 | 0x11>>1) ^ (0xFF<<1 | 0x12>>1), to 8 bits.
    EXPECT_EQ(classic::UploadDataCheck(data, 3, 0x10), static_cast<std::uint8_t>(0x08 ^ 0x0A ^ 0xFF));
}

}  // namespace
}  // namespace ostrel::test
