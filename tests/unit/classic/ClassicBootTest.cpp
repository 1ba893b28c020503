// Boot and RAM load over the in-memory line: the boot frame and its
// packets, the speed byte and XMODEM, the attempts and AutoDetect.
#include <gtest/gtest.h>

#include "classic/engine/ClassicBoot.h"
#include "tests/unit/classic/ClassicSessionFixture.h"

namespace ostrel::test {
namespace {

class ClassicBoot : public ClassicSessionFixture {
protected:
    ClassicBoot() {
        for (int type = 1; type <= 3; ++type) dir.write(classic::RamDownloaderName(type), "");
    }
    void downloader(int type, const Bytes& image) { file(classic::RamDownloaderName(type), image); }
    bool boot() { return classic::BootAndLoad(session, dir.path().string()); }
    // A ROM that acknowledges the boot frame and every packet or block.
    void romAnswering(bool bootFrame, bool speedByte) {
        target->onWrite = [bootFrame, speedByte](FakeTarget& t, const Bytes& bytes) {
            if (bytes.size() == 5 && bytes[0] == 0x28) {
                if (bootFrame) t.send({0x06});
            } else if (bytes.size() == 1 && bytes[0] >= '1' && bytes[0] <= '9') {
                if (speedByte) t.send({0x15});
            } else if (bytes != Bytes{0x00, 0x00}) {
                t.send({0x06});
            }
        };
    }
};

// A packet is its length, the data, and the XOR of both. The two closing zeros fit the same shape,
// as a packet of length 0 whose XOR is 0.
TEST_F(ClassicBoot, A33ByteImageIsAPacketOf32AndOneOf1ThenTwoZeros) {
    const Bytes image = pattern(33);
    downloader(1, image);
    romAnswering(true, false);
    ASSERT_TRUE(boot()) << state.snapshot().status;
    // Braces make this one byte with the value 32, the length byte; parentheses would make 32 zero
    // bytes.
    Bytes first{32};
    first.insert(first.end(), image.begin(), image.begin() + 32);
    std::uint8_t check = 0;
    for (std::uint8_t b : first) check ^= b;
    first.push_back(check);
    const std::uint8_t last = image[32];
    ASSERT_EQ(target->writes.size(), 4u);
    // The check covers the bytes after 0x28: 0x53 ^ 0x02 ^ 0x07 = 0x56.
    EXPECT_EQ(target->writes[0], (Bytes{0x28, 0x02, 0x53, 0x07, 0x53 ^ 0x02 ^ 0x07}));
    EXPECT_EQ(target->writes[1], first);
    EXPECT_EQ(target->writes[2], (Bytes{0x01, last, static_cast<std::uint8_t>(0x01 ^ last)}));
    EXPECT_EQ(target->writes[3], (Bytes{0x00, 0x00}));
    // The boot frame goes out at 2400 baud and the load at 115200, so the rate has to change
    // between the acknowledgement and the first packet.
    EXPECT_EQ(target->rates, (std::vector<int>{2400, 115200}));
    EXPECT_EQ(state.snapshot().status, "Download successful...");
}

struct XmodemCase {
    const char* name;
    std::size_t size;
    std::size_t blocks;
};

class ClassicXmodem : public ClassicBoot, public ::testing::WithParamInterface<XmodemCase> {};

// A block has 132 bytes: 0x01, the block number, its complement, 128 data bytes and their sum
// modulo 256. Numbering starts at 1, so the first block carries 1 and 254. An image of 129 bytes
// needs a second block with one image byte and 127 zeros.
TEST_P(ClassicXmodem, BlocksHold128BytesPaddedWithZeros) {
    job.cpuType = 2;
    // Above the load limit on purpose, to show that the job's rate is capped during the load.
    job.rate = "921600";
    const Bytes image = pattern(GetParam().size);
    downloader(2, image);
    romAnswering(false, true);
    ASSERT_TRUE(boot()) << state.snapshot().status;
    EXPECT_EQ(target->writes.front(), Bytes{'7'});
    EXPECT_EQ(target->rates.back(), 115200) << "the load runs at most at 115200";
    const auto blocks = writesStartingWith(0x01);
    ASSERT_EQ(blocks.size(), GetParam().blocks);
    Bytes data;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(blocks[i].size(), 132u);
        EXPECT_EQ(blocks[i][1], i + 1);
        EXPECT_EQ(blocks[i][2], 255 - (i + 1));
        std::uint8_t sum = 0;
        for (std::size_t j = 3; j < 131; ++j) sum = static_cast<std::uint8_t>(sum + blocks[i][j]);
        EXPECT_EQ(blocks[i][131], sum);
        // Collects the data without the 3 leading bytes and the sum, to compare it with the padded
        // image as a whole.
        data.insert(data.end(), blocks[i].begin() + 3, blocks[i].begin() + 131);
    }
    Bytes padded = image;
    padded.resize(GetParam().blocks * 128, 0x00);
    EXPECT_EQ(data, padded);
    EXPECT_EQ(target->writes.back(), Bytes{0x04});
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClassicXmodem,
                         ::testing::Values(XmodemCase{"oneFullBlock", 128, 1}, XmodemCase{"oneMoreByte", 129, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ClassicBoot, AnUnacknowledgedBlockEndsTheLoadWithItsOwnCode) {
    job.cpuType = 2;
    downloader(2, pattern(300));
    target->onWrite = [](FakeTarget& t, const Bytes& bytes) {
        if (bytes.size() == 1 && bytes[0] == '7') t.send({0x15});
    };
    EXPECT_FALSE(boot());
    EXPECT_EQ(state.errorCode(), 15);
    EXPECT_EQ(state.snapshot().status, "Transfer failed");
}

struct TriesCase {
    const char* name;
    int tryNumber;
    int attempts;
};

class ClassicBootTries : public ClassicBoot, public ::testing::WithParamInterface<TriesCase> {};

// The try number is an exclusive limit: 20 gives 19 boot frames, while 1 and 0 give none. With no
// frame sent the job still fails with 12.
TEST_P(ClassicBootTries, AttemptsStayBelowTheTryNumber) {
    job.tryNumber = GetParam().tryNumber;
    // Without a handler nothing is answered, so each attempt runs into its timeout.
    target->onWrite = nullptr;
    EXPECT_FALSE(boot());
    EXPECT_EQ(static_cast<int>(writesStartingWith(0x28).size()), GetParam().attempts);
    EXPECT_EQ(state.errorCode(), 12);
    EXPECT_EQ(state.snapshot().status, "Cannot boot up remote CPU");
}

INSTANTIATE_TEST_SUITE_P(Tries, ClassicBootTries,
                         ::testing::Values(TriesCase{"twenty", 20, 19}, TriesCase{"one", 1, 0},
                                           TriesCase{"zero", 0, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ClassicBoot, SendFFWakesTheModuleAt300BaudAfterAnUnansweredFrame) {
    // Two is the smallest try number that lets one boot frame out, which the wake-up byte has to
    // follow.
    job.tryNumber = 2;
    job.sendFF = true;
    target->onWrite = nullptr;
    EXPECT_FALSE(boot());
    EXPECT_EQ(target->writes.back(), Bytes{0xFF});
    EXPECT_EQ(target->rates.back(), 300);
}

// The write list is compared whole, so a repeated probe would fail the test as surely as a missing
// one.
TEST_F(ClassicBoot, AutoDetectTriesTheSpeedByteThenOneBootFrame) {
    job.cpuType = 0;
    target->onWrite = nullptr;
    EXPECT_FALSE(boot());
    EXPECT_EQ(target->writes, (std::vector<Bytes>{{'7'}, {0x28, 0x02, 0x53, 0x07, 0x53 ^ 0x02 ^ 0x07}}));
    EXPECT_EQ(state.errorCode(), 12);
}

TEST_F(ClassicBoot, AutoDetectFindsHornbeamByItsBootFrameAndExternalRamBecomesInternal) {
    job.cpuType = 0;
    // The boot changes this field in the job itself, so later steps that read the job see internal
    // RAM. That place loads the first binary, which is why app.bin has to be present.
    job.downloadPlace = classic::DownloadPlace::ExternalRam;
    file("app.bin", pattern(5));
    job.binaries = {"app.bin"};
    romAnswering(true, false);
    ASSERT_TRUE(boot()) << state.snapshot().status;
    EXPECT_EQ(state.snapshot().status, "Download successful...");
    EXPECT_EQ(job.downloadPlace, classic::DownloadPlace::InternalRam);
}

TEST_F(ClassicBoot, AutoDetectRefusesAnyOtherAnswerToTheSpeedByte) {
    job.cpuType = 0;
    target->onWrite = [](FakeTarget& t, const Bytes&) { t.send({0x42}); };
    EXPECT_FALSE(boot());
    EXPECT_EQ(state.errorCode(), 11);
    EXPECT_EQ(state.snapshot().status, "Unexpected boot failure");
}

// Without a binary there is nothing to load and the code is 13, even though three downloaders
// exist. The second run shows that the same session can boot after that failure.
TEST_F(ClassicBoot, InternalRamLoadsTheFirstBinaryAndNeedsOne) {
    job.downloadPlace = classic::DownloadPlace::InternalRam;
    romAnswering(true, false);
    EXPECT_FALSE(boot());
    EXPECT_EQ(state.errorCode(), 13);
    const Bytes app = pattern(20, 9);
    file("app.bin", app);
    job.binaries = {"app.bin"};
    ASSERT_TRUE(boot());
    // The image is 20 bytes long, so its packet is found by its length byte. The comparison drops
    // that byte and the trailing check.
    const auto packet = writesStartingWith(20);
    ASSERT_EQ(packet.size(), 1u);
    EXPECT_EQ(Bytes(packet[0].begin() + 1, packet[0].end() - 1), app);
}

TEST_F(ClassicBoot, AMissingDownloaderIs14AndAnUnknownCpuTypeIs11) {
    romAnswering(true, false);
    // Removes the file the constructor made, so the boot is acknowledged and the failure comes
    // from opening the image.
    std::filesystem::remove(dir.file("dwlcpu3.bin"));
    job.cpuType = 3;
    EXPECT_FALSE(boot());
    EXPECT_EQ(state.errorCode(), 14);
    EXPECT_EQ(state.snapshot().status, "Error while opening file " + dir.file("dwlcpu3.bin"));
    job.cpuType = 4;
    EXPECT_FALSE(boot());
    EXPECT_EQ(state.snapshot().status, "Cannot boot up remote CPU : internal error");
}

TEST_F(ClassicBoot, APacketUnansweredThreeTimesIs16) {
    downloader(1, pattern(40));
    target->onWrite = [](FakeTarget& t, const Bytes& bytes) {
        if (bytes[0] == 0x28) t.send({0x06});
    };
    EXPECT_FALSE(boot());
    EXPECT_EQ(writesStartingWith(32).size(), 3u);
    EXPECT_EQ(state.errorCode(), 16);
}

}  // namespace
}  // namespace ostrel::test
