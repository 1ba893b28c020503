// The start frame's items and the sizes it announces, and the speed change
// that comes before it.
#include <gtest/gtest.h>

#include "classic/engine/ClassicConnection.h"
#include "classic/engine/ClassicStartFrame.h"
#include "tests/unit/classic/ClassicSessionFixture.h"

namespace ostrel::test {
namespace {

using classic::BuildStartFrame;
using classic::DeriveJobFacts;

Bytes Item(std::uint8_t tag, std::uint32_t value) {
    return {tag,
            static_cast<std::uint8_t>(value),
            static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 24),
            0x00};
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A header of the binary package format: "QX", version, inflated size,
// load address at 32, then the data.
Bytes Packed(std::uint16_t version, std::uint32_t inflated, std::uint32_t address, const Bytes& data) {
    // The inflated size is written as given and need not fit the data: a.bin with 300 data bytes
    // claims 5000, so a test can tell which of the two sizes is announced.
    Bytes file(128, 0);
    file[0] = 'Q', file[1] = 'X', file[2] = static_cast<std::uint8_t>(version), file[3] = version >> 8;
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(inflated >> (8 * i));
    for (int i = 0; i < 4; ++i) file[32 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

class ClassicStartFrame : public ClassicSessionFixture {
protected:
    // The files must be written and the job filled in before this call. The facts are derived
    // first because the frame is built from them, and the fixed seed 7 makes frames repeatable.
    Bytes build() {
        facts = DeriveJobFacts(job);
        return BuildStartFrame(job, facts, 7);
    }
    // The tail's last byte: the operation flags.
    static std::uint8_t operations(const Bytes& frame) { return frame.back(); }
    // The tail is the last 176 bytes however many items precede it, and its second byte holds the
    // erase flags. In a frame of 182 bytes that is index 7.
    static std::uint8_t eraseFlags(const Bytes& frame) { return frame[frame.size() - 176 + 1]; }
};

TEST_F(ClassicStartFrame, APlain1001ByteBinaryAnnounces1036AndRequires1040) {
    file("one.bin", pattern(1001));
    job.binaries = {"one.bin"};
    job.startAddress = 0x10000;
    const Bytes frame = build();
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 18), Concat({Item(0xDA, 1), Item(0xDD, 1036), Item(0xCC, 0x10000)}));
    EXPECT_EQ(facts.requiredSize, 1040u);
    EXPECT_FALSE(facts.multi);
    EXPECT_EQ(operations(frame), 0x01 | 0x04);
}

TEST_F(ClassicStartFrame, ThreeBinariesAnnounceEachSizePlus32AtItsLoadAddress) {
    file("a.bin", Packed(0x101, 5000, 0x20000, pattern(300)));
    file("b.bin", pattern(64));  // plain: its bytes 32..35 are its load address
    file("c.qpb", Packed(0x102, 7000, 0x90000, pattern(10)));
    job.binaries = {"a.bin", "b.bin", "c.qpb"};
    const Bytes b = pattern(64);
    const std::uint32_t plainAddress = b[32] | (b[33] << 8) | (b[34] << 16) | (std::uint32_t{b[35]} << 24);
    const Bytes frame = build();
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 42),
              Concat({Item(0xDA, 3), Item(0xDD, 5032), Item(0xCC, 0x20000), Item(0xDD, 96), Item(0xCC, plainAddress),
                      Item(0xDD, 7032), Item(0xCC, 0x90000)}));
    EXPECT_EQ(frame.size(), 42u + 176u);
    EXPECT_EQ(operations(frame), 0x01 | 0x04 | 0x40);
}

TEST_F(ClassicStartFrame, ASingleCompressedBinaryGoesToItsLoadAddressAndSetsMulti) {
    file("fw.qpb", Packed(0x102, 4099, 0x40000, pattern(500)));
    job.binaries = {"fw.qpb"};
    job.noTerminalData = true;
    const Bytes frame = build();
    // The inflated 4099 rounds up to 4100, and 32 more make 4132; the 628 bytes on disk play no
    // part.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 18),
              Concat({Item(0xDA, 1), Item(0xDD, 4096 + 36), Item(0xCC, 0x40000)}));
    EXPECT_TRUE(facts.multi);
    EXPECT_EQ(operations(frame), 0x01 | 0x40);
}

TEST_F(ClassicStartFrame, AnUploadAnnouncesItsRegionAndNothingElse) {
    job.upload = true;
    job.uploadSize = 0x1234;
    job.uploadStartAddress = 0x8000;
    job.eraseWholeFlash = true;
    job.eepromFiles = {"x.e2p"};
    const Bytes frame = build();
    // The region's size is announced as it is, without the 32 added for binaries. The whole-flash
    // and EEPROM settings leave no trace: 0x10 stands alone and the erase flags stay 0.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 18),
              Concat({Item(0xDA, 1), Item(0xDD, 0x1234), Item(0xCC, 0x8000)}));
    EXPECT_EQ(operations(frame), 0x10);
    EXPECT_EQ(eraseFlags(frame), 0x00);
}

TEST_F(ClassicStartFrame, TheTailCarriesTheFixedItemsAndTheFlags) {
    job.eraseObjects = true;
    job.eraseCustomizationFiles = true;
    job.reset = true;
    job.customizationFiles = {"c.cus"};
    const Bytes frame = build();
    ASSERT_EQ(frame.size(), 6u + 176u);
    EXPECT_EQ(Bytes(frame.begin() + 6, frame.begin() + 15),
              (Bytes{0xBB, 0x12, 0x99, 0x01, 0x00, 0x00, 0x88, 0x01, 0x77}));
    EXPECT_EQ(Bytes(frame.end() - 7, frame.end()), (Bytes{0x00, 0x66, 0x0F, 0x55, 0x0D, 0xAA, 0x20 | 0x04}));
    facts = DeriveJobFacts(job);
    EXPECT_NE(BuildStartFrame(job, facts, 8), frame) << "the random bytes follow the seed";
}

TEST_F(ClassicStartFrame, ExternalRamDropsTheTerminalDataAndMultiFlags) {
    file("a.bin", pattern(40));
    file("b.bin", Packed(0x101, 10, 0x100, {}));
    job.binaries = {"a.bin", "b.bin"};
    job.downloadPlace = classic::DownloadPlace::ExternalRam;
    // In flash, two binaries bring 0x04 and 0x40; external RAM has 0x80 instead of both. The same
    // job then goes back to flash, where they return and the whole-flash erase adds 0x08.
    EXPECT_EQ(operations(build()), 0x01 | 0x80);
    job.eraseWholeFlash = true;
    job.downloadPlace = classic::DownloadPlace::Flash;
    const Bytes frame = build();
    EXPECT_EQ(operations(frame), 0x01 | 0x04 | 0x08 | 0x40);
    EXPECT_EQ(eraseFlags(frame), 0x01);
}

TEST_F(ClassicStartFrame, ARateOutsideTheTableIsAnnouncedAs7WhileThePcTakesTheRate) {
    job.rate = "57600";
    target->onWrite = [](FakeTarget& t, const Bytes& bytes) {
        if (bytes == Bytes{0x07}) t.send({0x06});
        if (bytes == Bytes{0x5A}) t.send({0xA5});
        if (bytes == Bytes{0x06}) t.send({0x06});
        if (bytes.size() > 100) t.send({0x06});
    };
    ASSERT_TRUE(classic::ChangeSpeedAndStart(session, 1)) << state.snapshot().status;
    EXPECT_EQ(target->writes.front(), Bytes{0x07});
    EXPECT_EQ(target->rates, std::vector<int>{57600});
    EXPECT_EQ(target->writes[target->writes.size() - 2], Bytes{182});  // the length byte, then the frame
}

TEST_F(ClassicStartFrame, AnUnacknowledgedStartFrameIsError28) {
    timings.startFrameAnswer = 0;
    target->onWrite = [](FakeTarget& t, const Bytes& bytes) {
        if (bytes == Bytes{0x07} || bytes == Bytes{0x06}) t.send({0x06});
        if (bytes == Bytes{0x5A}) t.send({0xA5});
    };
    EXPECT_FALSE(classic::ChangeSpeedAndStart(session, 1));
    EXPECT_EQ(state.errorCode(), 28);
    EXPECT_EQ(state.snapshot().status, "Start frame has not been acknowledged");
}

}  // namespace
}  // namespace ostrel::test
