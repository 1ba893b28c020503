// Whole classic jobs against the simulated module, each on a clean line and
// on a line that corrupts a byte the host sends (the module refuses what it
// cannot check and the host resynchronises). The module's flash, EEPROM
// records and log are compared with what the job sent.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "tests/integration/classic/ClassicJobFixture.h"

namespace ostrel::test {
namespace {

using classic::DownloadPlace;

// One row of the table below. The test body calls prepare before the simulated module starts and
// check after the job has ended, both on the same fixture, so a row passes state through the
// fixture and not through captures.
struct JobCase {
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Writes the job's files, sets the job up and returns the module's options.
    std::function<std::vector<std::string>(ClassicJobFixture&)> prepare;
    std::int32_t code;
    const char* status;
    // May be null: the rows that expect a failure code pass nullptr, and the test then compares
    // only the code and the status.
    std::function<void(ClassicJobFixture&, const classic::ClassicJobView&)> check;
    // Bytes a corrupting line spoils: where the wire lets the module refuse
    // and the host send again (boot packets, data frames, parameters,
    // requests); a spoilt start frame or erase message is fatal by design.
    std::vector<int> corrupted;
};

// Byte 20 lies in the first boot packet of the RAM downloader (its refusal
// makes the host send the packet again, 34 bytes more before the start
// frame); the other positions lie after the start frame and the erase.
constexpr int kBootPacket = 20;

class ClassicJob : public ClassicJobFixture, public ::testing::WithParamInterface<std::tuple<JobCase, bool>> {};

TEST_P(ClassicJob, EndsWithItsCodeAndTheModuleHoldsWhatWasSent) {
    const auto& [c, corrupting] = GetParam();
    // prepare is an argument here, so it has written the files and changed the job and timings
    // before startSim begins. runJob must come after both.
    startSim(c.prepare(*this), corrupting ? c.corrupted : std::vector<int>{});
    const classic::ClassicJobView view = runJob();
    EXPECT_EQ(view.errorCode, c.code) << view.status;
    EXPECT_EQ(view.status, c.status);
    if (c.check) c.check(*this, view);
}

// The lanes of the data and of the trailer frame, as the checksum text.
std::string ChecksumText(const Bytes& data, const Bytes& trailer) {
    // Four XOR lanes, byte i going to lane i % 4. The trailer loop starts again at lane 0 instead
    // of carrying on from the data: with 5001 data bytes the last one (index 5000) and the first
    // trailer byte both go to lane 0, where a running index would put the latter in lane 1.
    // Joining the two buffers would therefore give another checksum.
    std::uint8_t lanes[4] = {};
    for (std::size_t i = 0; i < data.size(); ++i) lanes[i % 4] ^= data[i];
    for (std::size_t i = 0; i < trailer.size(); ++i) lanes[i % 4] ^= trailer[i];
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X%02X%02X%02X", lanes[0], lanes[1], lanes[2], lanes[3]);
    return text;
}

// A plain binary whose bytes 32..35 are the address it goes to in a job of
// several binaries.
Bytes PlainAt(std::uint32_t address, std::size_t size) {
    Bytes bytes = Pattern(size, 5);
    // Least significant byte first: 0x100000 becomes 00 00 10 00 in bytes 32 to 35. The size must
    // be at least 36, or the writes run past the end of the buffer.
    for (int i = 0; i < 4; ++i) bytes[32 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    return bytes;
}

// Reads from the log where the block of this size was put, so that the test need not fix the
// address itself. Gives 0xFFFFFFFF when no such line is found.
std::uint32_t CustomizationAddress(const std::string& log, std::size_t size) {
    std::smatch match;
    // The size is part of the pattern, so a block of another length does not match. The address
    // must be eight upper-case hexadecimal digits, which always fit in 32 bits.
    const std::regex line("customization block CC of " + std::to_string(size) + " bytes at ([0-9A-F]{8})");
    if (!std::regex_search(log, match, line)) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(std::stoul(match[1].str(), nullptr, 16));
}

// Called once to write the file and again to compare with the result, so it has to give the same
// bytes each time.
Bytes FlashImage() { return Pattern(64 * 1024, 77); }

const JobCase kJobs[] = {
    {"plainBinaryWithTrailerAndChecksum",
     [](ClassicJobFixture& f) {
         f.file("fw.bin", Pattern(5001));
         f.job.binaries = {"fw.bin"};
         return std::vector<std::string>{"--personality", "classic-rom", "--classic-cpu", "hornbeam"};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView& view) {
         const Bytes image = f.flash();
         EXPECT_EQ(Slice(image, 0, 5001), Pattern(5001));
         // The data ends at 5001; 3 bytes lead to 5004, a multiple of four, and 28 more end at
         // 5032. The slice takes all 31, because the text checked next starts right at 5001 with
         // three spaces before the number.
         const Bytes trailer = Slice(image, 5001, 3 + 28);
         EXPECT_EQ(std::string(trailer.begin(), trailer.begin() + 8), "   5001 ");
         // The data comes from the pattern and the trailer from the flash, so the host's checksum
         // is tested against what the module really stored.
         EXPECT_EQ(view.checksumText, ChecksumText(Pattern(5001), trailer));
         EXPECT_EQ(view.flashSizeText, "4096 Ko");
         EXPECT_NE(TempDir::read(f.outputs.file("module0.commands.txt")).find("correct"), std::string::npos);
     },
     {kBootPacket, 3000}},
    {"plainBinaryOnALinePacedAtItsRate",
     [](ClassicJobFixture& f) {
         f.file("fw.bin", Pattern(3000));
         f.job.binaries = {"fw.bin"};
         return std::vector<std::string>{"--personality", "classic-rom", "--line-rate"};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView&) { EXPECT_EQ(Slice(f.flash(), 0, 3000), Pattern(3000)); },
     {kBootPacket, 1000}},
    {"compressedQpb",
     [](ClassicJobFixture& f) {
         f.file("fw.qpb", Compressed(Pattern(40000, 3), 0x20000));
         f.job.binaries = {"fw.qpb"};
         return std::vector<std::string>{"--personality", "classic-rom", "--classic-cpu", "spruce"};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView& view) {
         // The job names no address: 0x20000 was given only when the compressed file was built.
         EXPECT_EQ(Slice(f.flash(), 0x20000, 40000), Pattern(40000, 3));
         EXPECT_EQ(view.checksumText, "") << "a compressed binary has no checksum";
     },
     {kBootPacket, 320}},
    {"threeBinaries",
     [](ClassicJobFixture& f) {
         f.file("a.qpb", Compressed(Pattern(3000, 1), 0x10000));
         f.file("b.bin", PlainAt(0x100000, 2500));
         f.file("c.qpb", Compressed(Pattern(7000, 2), 0x200000));
         f.job.binaries = {"a.qpb", "b.bin", "c.qpb"};
         return std::vector<std::string>{"--personality", "classic-rom"};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView&) {
         const Bytes image = f.flash();
         EXPECT_EQ(Slice(image, 0x10000, 3000), Pattern(3000, 1));
         // The four address bytes are part of the binary and are expected in the flash too, so the
         // comparison uses PlainAt and not the bare pattern.
         EXPECT_EQ(Slice(image, 0x100000, 2500), PlainAt(0x100000, 2500));
         EXPECT_EQ(Slice(image, 0x100000 + 2500, 4), Bytes(4, 0xFF)) << "no trailer after several binaries";
         EXPECT_EQ(Slice(image, 0x200000, 7000), Pattern(7000, 2));
     },
     {kBootPacket, 400, 3000}},
    {"eepromOldAndNewFormat",
     [](ClassicJobFixture& f) {
         f.file("old.e2p", Bytes{'W', 'T', 'h', 'i', 'n', 'D', 'a', 'c', 'S', 'u', 'm', '\n',
                                 '0', 'x', '0', '1', '0', '2', '0', '3', '0', '4', '\n'});
         // Expected as record 300 (0x12C) with 4 bytes: 1 gives 01, -2 as a signed byte gives FE,
         // and 513 (0x0201) as 16 bits gives 01 02, low byte first. The old format's 0x01020304
         // likewise comes out as 04030201.
         const std::string newer = "WX 300 4 0\n1 -2 %s8\n513 %u16\n";
         f.file("new.e2p", Bytes(newer.begin(), newer.end()));
         f.job.eepromFiles = {"old.e2p", "new.e2p"};
         return std::vector<std::string>{"--personality", "classic-rom"};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView&) {
         EXPECT_EQ(f.output("eeprom.txt"), "0000602C 04030201\n0000012C 01FE0102\n");
     },
     {kBootPacket, 270}},
    {"customizationFile",
     [](ClassicJobFixture& f) {
         // Twelve letters, then the data length in four bytes, low byte first: B8 0B 00 00 is
         // 0x0BB8, or 3000. It must agree with the size of the pattern appended below.
         Bytes cus{'Q', 'C', 'U', 'S', 'C', 'U', 'S', 'T', 'V', 'O', 'L', 'K', 0xB8, 0x0B, 0, 0};
         const Bytes data = Pattern(3000, 9);
         cus.insert(cus.end(), data.begin(), data.end());
         f.file("c.cus", cus);
         f.job.customizationFiles = {"c.cus"};
         return std::vector<std::string>{"--personality", "classic-rom"};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView&) {
         const Bytes image = f.flash();
         const std::uint32_t at = CustomizationAddress(TempDir::read(f.outputs.file("module0.commands.txt")), 3000);
         EXPECT_EQ(Slice(image, at, 3000), Pattern(3000, 9));
     },
     {kBootPacket, 300}},
    {"uploadToAFile",
     [](ClassicJobFixture& f) {
         f.file("image.bin", FlashImage());
         f.job.upload = true;
         f.job.uploadDirectory = f.dir.path().string();
         f.job.uploadFileName = "up.bin";
         // The range 0x1000 to 0x4000 lies inside the 64 KiB image and starts away from its
         // beginning, so an upload that ignored the start address would not match.
         f.job.uploadStartAddress = 0x1000;
         f.job.uploadSize = 0x3000;
         return std::vector<std::string>{"--personality", "classic-rom", "--flash-file", f.dir.file("image.bin")};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView&) {
         const std::string up = TempDir::read(f.dir.file("up.bin"));
         EXPECT_EQ(Bytes(up.begin(), up.end()), Slice(FlashImage(), 0x1000, 0x3000));
     },
     {kBootPacket, 270}},
    {"eraseOnly",
     [](ClassicJobFixture& f) {
         // The flash starts out filled with a pattern; on a blank one the check for 0xFF would
         // pass without any erase.
         f.file("image.bin", FlashImage());
         f.job.eraseWholeFlash = true;
         return std::vector<std::string>{"--personality", "classic-rom", "--flash-file", f.dir.file("image.bin")};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView&) {
         EXPECT_EQ(Slice(f.flash(), 0, 64 * 1024), Bytes(64 * 1024, 0xFF));
     },
     {kBootPacket}},
    {"internalRam",
     [](ClassicJobFixture& f) {
         f.file("app.bin", Pattern(700, 4));
         f.job.binaries = {"app.bin"};
         f.job.downloadPlace = DownloadPlace::InternalRam;
         return std::vector<std::string>{"--personality", "classic-rom",       "--classic-cpu",
                                         "hornbeam",      "--classic-ram-app", f.dir.file("app.bin")};
     },
     0,
     "Process successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView&) {
         EXPECT_TRUE(f.logEventually("RAM application " + f.dir.file("app.bin") + " running (700 bytes)"));
     },
     {kBootPacket}},
    {"externalRam",
     [](ClassicJobFixture& f) {
         f.file("app.bin", Pattern(3000, 6));
         f.job.binaries = {"app.bin"};
         f.job.cpuType = 2;
         f.job.downloadPlace = DownloadPlace::ExternalRam;
         return std::vector<std::string>{"--personality", "classic-rom", "--classic-cpu", "linden"};
     },
     0,
     "Download successful",
     [](ClassicJobFixture& f, const classic::ClassicJobView&) {
         EXPECT_TRUE(f.logEventually("program running in external RAM"));
     },
     {1000}},
    {"wrongVersion",
     [](ClassicJobFixture& f) {
         f.job.eraseObjects = true;
         return std::vector<std::string>{"--personality", "classic-rom", "--classic-version", "9.8.7.6"};
     },
     25,
     "Bad downloader version",
     nullptr,
     {kBootPacket}},
    {"silentModule",
     [](ClassicJobFixture& f) {
         f.job.tryNumber = 3;
         return std::vector<std::string>{"--personality", "classic-rom", "--classic-fault", "dead@wake=1"};
     },
     12,
     "Cannot boot up remote CPU",
     nullptr,
     {3}},
    {"silentAfterTheStartFrame",
     [](ClassicJobFixture& f) {
         // The module goes silent at the start frame, so the job has to wait for its time limits
         // to run out. Short limits keep the test quick.
         f.timings.startFrameAnswer = 1000;
         f.timings.flashDetectionByte = 1000;
         f.job.eraseObjects = true;
         return std::vector<std::string>{"--personality", "classic-rom", "--classic-fault", "dead@start=1"};
     },
     28,
     "Start frame has not been acknowledged",
     nullptr,
     {kBootPacket}},
};

// Combine pairs each of the 13 rows with false and true, giving 26 tests.
INSTANTIATE_TEST_SUITE_P(Jobs, ClassicJob, ::testing::Combine(::testing::ValuesIn(kJobs), ::testing::Bool()),
                         [](const auto& param) {
                             return std::string(std::get<0>(param.param).name) +
                                    (std::get<1>(param.param) ? "_corruptingLine" : "_cleanLine");
                         });

class ClassicAbort : public ClassicJobFixture, public ::testing::WithParamInterface<bool> {};

// The module takes four data frames and never answers the fifth; the job is
// stopped while it waits for that answer.
TEST_P(ClassicAbort, AStopInTheMiddleOfTheFlashStreamKeepsWhatWasWritten) {
    const Bytes data = Pattern(20000);
    file("fw.bin", data);
    job.binaries = {"fw.bin"};
    // A whole day in milliseconds, so the missing fifth answer cannot end the job by timeout
    // before stop() does.
    timings.dataAnswer = 24 * 3600 * 1000;
    startSim({"--personality", "classic-rom", "--classic-fault", "mute@data=5"},
             GetParam() ? std::vector<int>{kBootPacket, 3000} : std::vector<int>{});
    classic::CDownloadThread thread;
    prepareThread(thread);
    ASSERT_TRUE(thread.start());
    // 0x1860 is 6240, or 4 * 1560: the fifth frame's address, shown once four frames are through.
    // The job then stays there, so polling every 5 ms cannot miss the text. If the job ends early,
    // the assertion in the loop fails the test instead of letting it spin forever.
    while (thread.view().status != "Downloading fw.bin in FLASH at 0x00001860") {
        ASSERT_TRUE(thread.view().running) << thread.view().status;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread.stop();
    EXPECT_EQ(thread.view().errorCode, 1);
    EXPECT_EQ(thread.view().status, "Process aborted by user");
    const Bytes image = flash();
    EXPECT_EQ(Slice(image, 0, 4 * 1560), Slice(data, 0, 4 * 1560));
    // The fifth frame was sent but never answered; its 1560 bytes must still be in the erased
    // state, 0xFF.
    EXPECT_EQ(Slice(image, 4 * 1560, 1560), Bytes(1560, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Lines, ClassicAbort, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "corruptingLine" : "cleanLine"; });

}  // namespace
}  // namespace ostrel::test
