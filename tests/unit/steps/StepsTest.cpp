// The download steps against an in-memory downloader: the exact INIT
// blocks, streams and closing frames of each kind of file, the trailer and
// its running XOR, plugins loaded once per job, EEPROM parameters, the
// translation of failures, and the commands a package runs.
#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <functional>

#include "core/Exceptions.h"
#include "link/steps/StepRunner.h"
#include "link/steps/TerminalData.h"
#include "link/steps/cvJobHost.h"
#include "package/archive/ArchiveWriter.h"
#include "package/archive/Sources.h"
#include "package/binary/FileHeader.h"
#include "package/interp/cvParameterSet.h"
#include "tests/support/TempDir.h"
#include "tests/unit/steps/FakeDownloader.h"
#include "tests/unit/steps/RecordingReporter.h"

namespace ostrel {
namespace {

using test::BigEndian32;
using test::Bytes;
using test::Concat;

// Both conversions copy by range, so NUL bytes inside binary content survive the trip through
// std::string.
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }
std::string TextOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes Pattern(std::size_t size) {
    Bytes data(size);
    // i * 13 alone repeats after 256 bytes; adding i >> 8 shifts each further run by one, so byte
    // 256 is 1 where byte 0 is 0. A block that is lost or out of place therefore changes the
    // comparison.
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
    return data;
}

std::tm LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so February 2014 is stored as 114 and 1.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return tm;
}

// A file header with the given fields (the bytes member is not used).
Bytes Header(const FileHeader& h) {
    // The header takes 128 bytes, and bytes that no field sets stay zero. BinaryCases relies on
    // this length when it skips 128 bytes of the file.
    Bytes bytes(128, 0);
    // Writes the low byte first, the reverse of BigEndian32 in the INIT arguments: a check value
    // of 0x11223344 is stored as 44 33 22 11.
    auto put = [&](std::size_t at, std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    bytes[0] = 'Q';
    bytes[1] = 'X';
    put(2, h.version, 2);
    put(4, h.size, 4);
    put(24, h.checkValue, 4);
    put(28, h.medium, 4);
    put(32, h.startAddress, 4);
    put(36, h.options, 4);
    bytes[40] = h.downloadKind;
    return bytes;
}

// Builds a header of 21 bytes plus the name, then a body of patterned bytes. The name starts at
// byte 20, so the one byte left after it stays zero and ends the text.
Bytes Plugin(std::uint32_t value, std::uint32_t identifier, const std::string& name, std::size_t body) {
    Bytes bytes(21 + name.size(), 0);
    std::copy_n("PLUG", 4, bytes.begin());
    // The header length has to fit in one byte, which limits the name to 234 characters;
    // nand_wren2 gives 31.
    bytes[4] = static_cast<std::uint8_t>(bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes[8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
        bytes[16 + i] = static_cast<std::uint8_t>(identifier >> (8 * i));
    }
    std::copy(name.begin(), name.end(), bytes.begin() + 20);
    const Bytes tail = Pattern(body);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// One job on a fake line with its working directory.
struct Job {
    // Members are built in this order and the later ones refer to the earlier: the downloader
    // hooks into the line's target, the channel takes the link and the reporter, and the host
    // takes them all. Keep the order when adding a member.
    test::TempDir dir{"steps"};
    test::FakeLink line;
    test::FakeDownloader target{*line.target};
    test::RecordingReporter reporter;
    cvCommandChannel channel{line.link, &reporter};
    JobContext job{DownloadOptions{}};
    cvParameterSet variables;
    cvJobHost host{line.link, channel, reporter, job, variables};

    explicit Job(std::uint32_t origin = 0x10000) {
        job.workingDir = dir.path().string();
        // The origin becomes the start address in the INIT block of a raw .bin file, which is why
        // BinaryCases expects 0x10000 there.
        variables.declareInteger("RAW_BIN_ORIGIN", static_cast<std::int32_t>(origin));
    }

    void write(const std::string& name, const Bytes& bytes, const std::tm* lastWrite = nullptr) {
        dir.write(name, TextOf(bytes));
        if (lastWrite) {
            // mktime normalises the structure it is given, so it works on a copy and the caller's
            // time stays as it was.
            std::tm copy = *lastWrite;
            const std::time_t when = std::mktime(&copy);
            // Access and modification time are set alike. The steps put the last write into the
            // trailer, so a test that compares trailers has to fix it here.
            const utimbuf times{when, when};
            ::utime(dir.file(name).c_str(), &times);
        }
    }
};

// A plain reference for the running XOR: byte i goes into lane i % 4, so 01 02 03 04 05 gives 04
// 02 03 04.
Bytes XorOf4(const Bytes& stream) {
    Bytes x(4, 0);
    for (std::size_t i = 0; i < stream.size(); ++i) x[i % 4] ^= stream[i];
    return x;
}

TEST(TerminalData, SizeAndLastWriteInAFieldOfSpaces) {
    const TerminalData data = MakeTerminalData(1234, LocalTime(2014, 2, 9, 9, 30));
    const std::string expected = std::string("1234 020914 09:30") + '\0' + std::string(9, ' ') + '\0';
    EXPECT_EQ(std::string(data.begin(), data.end()), expected);
    // A text of 27 characters leaves room only for the final NUL.
    const TerminalData full = MakeTerminalData(1234567890, LocalTime(2099, 12, 31, 23, 59));
    EXPECT_EQ(std::string(full.begin(), full.end()),
              std::string("1234567890 123199 23:59") + '\0' + std::string(3, ' ') + '\0');
}

TEST(TerminalData, RunningXorTakesFileAndTrailerByStreamPosition) {
    test::TempDir dir("xor");
    const std::string path = dir.write("five.bin", "\x01\x02\x03\x04\x05");
    const auto file = OpenSource(path);
    const TerminalData trailer = MakeTerminalData(5, LocalTime(2014, 2, 9, 9, 30));
    FileStreamSource source(*file, &trailer);
    // The stream is 33 bytes long, so 64 leaves room for the last three-byte reads.
    Bytes stream(64);
    std::size_t n = 0;
    while (const std::size_t got = source.read(stream.data() + n, 3)) n += got;  // small reads cross the seam
    stream.resize(n);
    ASSERT_EQ(n, 5u + 28u);
    // Lane 0 takes stream positions 0, 4, 8 and so on. The five file bytes supply positions 0 and
    // 4; the trailer starts at position 5, so its first byte in this lane is at position 8.
    std::uint8_t first = 0x01 ^ 0x05;
    for (std::size_t at = 8; at < n; at += 4) first ^= stream[at];  // trailer positions 3, 7, ...
    EXPECT_EQ(source.runningXor()[0], first);
    EXPECT_EQ(Bytes(source.runningXor().begin(), source.runningXor().end()), XorOf4(stream));
}

// Reads of every length, starting on and off a lane boundary, give the
// lanes of the whole stream.
TEST(TerminalData, RunningXorIsTheSameForAnyReadLength) {
    test::TempDir dir("xor");
    // 5001 is one more than a multiple of four, so the trailer begins in lane 1 and an XOR that
    // restarted at the seam would differ.
    std::string data(5001, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 37 + (i >> 8));
    const std::string path = dir.write("odd.bin", data);
    const TerminalData trailer = MakeTerminalData(data.size(), LocalTime(2014, 2, 9, 9, 30));
    // 1, 3 and 13 move off the lane boundary between reads, 4 and 1560 stay on it, and 8192 asks
    // for more than the whole stream of 5029 bytes.
    for (const std::size_t chunk : {1u, 3u, 4u, 13u, 1560u, 8192u}) {
        SCOPED_TRACE(chunk);
        const auto file = OpenSource(path);
        FileStreamSource source(*file, &trailer);
        // The final read, which returns 0, still offers chunk bytes of space at the end of the
        // data, so the buffer is that much longer than the stream.
        Bytes stream(data.size() + 28 + chunk);
        std::size_t n = 0;
        while (const std::size_t got = source.read(stream.data() + n, chunk)) n += got;
        stream.resize(n);
        ASSERT_EQ(n, data.size() + 28);
        EXPECT_EQ(Bytes(source.runningXor().begin(), source.runningXor().end()), XorOf4(stream));
    }
}

// Each kind of binary file: the INIT block, the bytes streamed and the
// closing frame, byte for byte.
struct BinaryCase {
    const char* label;
    std::string name;
    Bytes file;
    bool noTerminalData;
    // Four big-endian words, after the command code 0x20: a download type, a size, a start address
    // and a medium.
    Bytes init;           // INIT arguments
    std::size_t skipped;  // leading file bytes not streamed (the header)
    bool trailer;         // the 28-byte trailer follows the data
    Bytes closing;        // empty: the running XOR when trailer is set
};

std::vector<BinaryCase> BinaryCases() {
    const Bytes data = Pattern(3200);
    auto withHeader = [&](const FileHeader& h) { return Concat({Header(h), data}); };
    std::vector<BinaryCase> cases;
    const BinaryCase list[] = {
        {"raw bin with trailer",
         "fw.bin",
         data,
         false,
         Concat({BigEndian32(3), BigEndian32(3200), BigEndian32(0x10000), BigEndian32(0xFFFFFFFF)}),
         0,
         true,
         {}},
        {"upper-case BIN, no terminal data",
         "FW.BIN",
         data,
         true,
         Concat({BigEndian32(3), BigEndian32(3200), BigEndian32(0x10000), BigEndian32(0xFFFFFFFE)}),
         0,
         false,
         {}},
        {"qpb version 258 kind 1 with extension",
         "app.qpb",
         withHeader({258, 3168, 0xAABBCCDD, 0x100, 0x20000, 0, 1}),
         false,
         Concat({BigEndian32(8), BigEndian32(3200), BigEndian32(0x20000), BigEndian32(0x100)}),
         128,
         false,
         {}},
        {"qpb version 260 kind 0",
         "app.qpb",
         withHeader({260, 3200, 0xAABBCCDD, 0, 0x4000, 1, 0}),
         false,
         Concat({BigEndian32(4), BigEndian32(3200), BigEndian32(0x4000), BigEndian32(0)}),
         128,
         false,
         {}},
        {"qpb version 259 kind 2 sends its check",
         "app.QPB",
         withHeader({259, 3200, 0x11223344, 0x1000002, 0, 1, 2}),
         false,
         Concat({BigEndian32(9), BigEndian32(3200), BigEndian32(0), BigEndian32(0x1000002)}),
         128,
         false,
         {0x44, 0x33, 0x22, 0x11}},
        {"cus with a header",
         "custo.cus",
         withHeader({260, 3200, 0x01020304, 1, 0x300000, 1, 1}),
         false,
         Concat({BigEndian32(8), BigEndian32(3200), BigEndian32(0x300000), BigEndian32(1)}),
         128,
         false,
         {0x04, 0x03, 0x02, 0x01}},
        {"bin that starts with a header is still raw",
         "hdr.bin",
         withHeader({260, 3200, 0, 0, 0x4000, 1, 1}),
         false,
         Concat({BigEndian32(3), BigEndian32(3328), BigEndian32(0x10000), BigEndian32(0xFFFFFFFF)}),
         0,
         true,
         {}},
        {"qpb without a header",
         "plain.qpb",
         data,
         false,
         Concat({BigEndian32(4), BigEndian32(0), BigEndian32(0), BigEndian32(0xFFFFFFFF)}),
         0,
         true,
         {}},
    };
    for (const auto& c : list) cases.push_back(c);
    return cases;
}

TEST(BinaryFileStep, InitStreamAndClosingFrameOfEachKind) {
    const std::tm lastWrite = LocalTime(2014, 2, 9, 9, 30);
    for (const BinaryCase& c : BinaryCases()) {
        SCOPED_TRACE(c.label);
        // A new job for each case keeps the recorded frames, streams and reports of one file out
        // of the next comparison.
        Job j;
        j.job.doNotSendTerminalData = c.noTerminalData;
        j.write(c.name, c.file, &lastWrite);
        j.host.downloadFile(c.name);

        // commands() strips the leading 0xEE, so the expected entry starts with the INIT code
        // 0x20.
        ASSERT_EQ(j.target.commands(), (std::vector<Bytes>{Concat({{0x20}, c.init})}));
        ASSERT_EQ(j.target.streams.size(), 1u);
        // The header is read for the INIT block but not streamed, so the expected data starts
        // after it.
        Bytes expected(c.file.begin() + static_cast<std::ptrdiff_t>(c.skipped), c.file.end());
        if (c.trailer) {
            // The trailer is rebuilt from the file size and the same last write that j.write put
            // on the file.
            const TerminalData t = MakeTerminalData(c.file.size(), lastWrite);
            expected.insert(expected.end(), t.begin(), t.end());
        }
        EXPECT_EQ(j.target.streams[0].data, expected);
        // With a trailer the closing frame is the XOR over file and trailer together. Otherwise it
        // is the case's own value: empty, or the header's check value low byte first.
        EXPECT_EQ(j.target.frames.back(), c.trailer ? XorOf4(expected) : c.closing);
        EXPECT_EQ(j.reporter.statuses.back(), "Downloading binary file " + c.name);
        EXPECT_EQ(j.reporter.details,
                  (std::vector<std::string>{"Initialisation", "Sending contents...", "Completing the download"}));
        // Progress is measured in streamed bytes, so the trailer counts towards the total and a
        // skipped header does not.
        EXPECT_EQ(j.reporter.transferTotal, expected.size());
        EXPECT_EQ(j.reporter.lastPosition, expected.size());
    }
}

TEST(BinaryFileStep, TrailerEndsTheStreamOfAFileWithoutHeader) {
    Job j(0x8000);
    const std::tm lastWrite = LocalTime(2014, 2, 9, 9, 30);
    j.write("fw.bin", Pattern(1234), &lastWrite);
    j.host.downloadFile("fw.bin");
    const Bytes& stream = j.target.streams.at(0).data;
    ASSERT_EQ(stream.size(), 1234u + 28u);
    // The size in the text is that of the file alone, 1234, not the 1262 bytes streamed.
    EXPECT_EQ(TextOf(Bytes(stream.end() - 28, stream.end())),
              std::string("1234 020914 09:30") + '\0' + std::string(9, ' ') + '\0');
}

TEST(DownloadSteps, FileStatementsThatCannotRun) {
    struct Case {
        std::string name;
        std::string message;
    };
    Job j;
    // The message names the whole path that was tried.
    for (const Case& c : {Case{"notes.txt", "Unknown file type notes.txt"},
                          Case{"missing.bin", "Cannot open file " + j.dir.file("missing.bin")},
                          Case{"missing.qpb", "Cannot open file " + j.dir.file("missing.qpb")}}) {
        // notes.txt does exist, so its refusal comes from the file type and not from a failed
        // open.
        j.write("notes.txt", BytesOf("hello"));
        try {
            j.host.downloadFile(c.name);
            ADD_FAILURE() << c.name << " ran";
        } catch (const cvIOException& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.code(), 130);
        }
        // One job serves the three cases, so this also shows that none of the earlier ones sent a
        // frame.
        EXPECT_TRUE(j.target.frames.empty()) << c.name;
    }
}

TEST(PluginStep, LoadedOncePerJobAndClosedEveryTime) {
    Job j;
    const Bytes plugin = Plugin(0x00C0FFEE, 0x42, "nand_wren2", 2000);
    j.write("nand.plg", plugin);
    j.write("same.PLG", plugin);
    j.host.downloadFile("nand.plg");
    j.host.downloadFile("same.PLG");

    EXPECT_EQ(j.target.commands(), (std::vector<Bytes>{Concat({{0x20}, BigEndian32(5), BigEndian32(0x00C0FFEE)})}));
    ASSERT_EQ(j.target.streams.size(), 1u);
    EXPECT_EQ(j.target.streams[0].data, plugin);  // the header travels too
    ASSERT_EQ(j.target.frames.size(), 3u);        // INIT, and two empty closing frames
    EXPECT_TRUE(j.target.frames[1].empty());
    EXPECT_TRUE(j.target.frames[2].empty());
    EXPECT_EQ(j.reporter.statuses, (std::vector<std::string>(2, "Sending download plugin feature nand_wren2")));
    EXPECT_EQ(j.host.loadedPlugins(), (std::set<std::uint32_t>{0x42}));
}

TEST(PluginStep, BadHeaderIsAnExtensionFailure) {
    Job j;
    // The first four bytes are PLUX where a plugin has PLUG.
    j.write("bad.plg", BytesOf("PLUX and more bytes than twenty"));
    try {
        j.host.downloadFile("bad.plg");
        ADD_FAILURE();
    } catch (const cvRuntimeException& e) {
        EXPECT_EQ(e.code(), 170);
        EXPECT_EQ(j.reporter.details.back(), "Extension installation failed");
    }
}

TEST(EepromStep, SendsEachParameterWithEepromPrg) {
    Job j;
    j.write("a.e2p", BytesOf("WThinDacValue\n513\n"));
    j.write("b.e2p", BytesOf("WX 300 4 0\n1 -2 %s8\n513 %u16\n"));
    j.host.downloadEeprom({"a.e2p", "b.e2p"});
    EXPECT_EQ(j.target.commands(), (std::vector<Bytes>{{0x30, 0x00, 0x00, 0x00, 0x56, 0x01, 0x02},
                                                       {0x30, 0x00, 0x00, 0x01, 0x2C, 0x01, 0xFE, 0x01, 0x02}}));
    EXPECT_EQ(j.reporter.statuses, (std::vector<std::string>{"EEPROM files download..."}));

    // A file statement naming an .e2p file runs the same step.
    Job single;
    single.write("a.E2P", BytesOf("WThinDacValue\n513\n"));
    single.host.downloadFile("a.E2P");
    EXPECT_EQ(single.target.commands().size(), 1u);
}

TEST(EepromStep, ParseErrorEndsWithItsOwnText) {
    Job j;
    // 7 fits an unsigned char and 300 does not. Parameters are sent while the file is being
    // parsed, so the first one has gone out before the second fails.
    j.write("a.e2p", BytesOf("WAntennaGain\n7\nWAntennaGain\n300\n"));
    try {
        j.host.downloadEeprom({"a.e2p"});
        ADD_FAILURE();
    } catch (const cvRuntimeException& e) {
        EXPECT_EQ(e.code(), 72);
        // The catch clause also accepts derived classes, so the cast checks that the verbose kind
        // is not what arrives.
        EXPECT_EQ(dynamic_cast<const cvVerboseRuntimeException*>(&e), nullptr);
        EXPECT_NE(j.reporter.details.back().find("unsigned char value overflow"), std::string::npos)
            << j.reporter.details.back();
    }
    EXPECT_EQ(j.target.commands().size(), 1u);  // the first parameter was written
}

// One command frame carries 249 data bytes of a parameter; a larger one is
// refused with its own code and name before anything is sent.
TEST(EepromStep, AParameterTooLargeToSendFailsWith76) {
    Job fits;
    fits.write("a.e2p", BytesOf("WFits 300 249 0\nHello %ascii\n"));
    fits.host.downloadEeprom({"a.e2p"});
    ASSERT_EQ(fits.target.commands().size(), 1u);
    EXPECT_EQ(fits.target.commands().front().size(), 1u + 4 + 249);

    Job big;
    big.write("a.e2p", BytesOf("WFits 300 4 0\n1 %u32\nWBig 300 250 0\nHello %ascii\n"));
    try {
        big.host.downloadEeprom({"a.e2p"});
        ADD_FAILURE();
    } catch (const cvRuntimeException& e) {
        EXPECT_EQ(e.code(), 76);
        EXPECT_EQ(big.reporter.details.back(),
                  "While parsing a.e2p, at line 4: the parameter Big is too large to send: 250 data bytes, at most "
                  "249 fit in one EEPROM_PRG command");
    }
    EXPECT_EQ(big.target.commands().size(), 1u);  // the parameter before it was written
}

// What a failure inside a step becomes: detail text, code, and whether it
// goes on as a runtime failure, an exit, or unchanged.
TEST(StepRunner, TranslationTable) {
    enum class As { Runtime, Exit, Unchanged };
    struct Case {
        const char* label;
        std::function<void()> fail;
        std::string detail;  // empty: the detail is left alone
        ErrorCode code;
        As stepAs;
        As commandAs;
    };
    const std::vector<Case> cases = {
        {"file", [] { throw cvIOException("Cannot open file x"); }, "", 130, As::Unchanged, As::Exit},
        {"time-out", [] { throw cvPortTimeoutException(); }, "Communication timed out with the target", 140,
         As::Runtime, As::Runtime},
        {"garbage", [] { throw cvPortGarbageException(); }, "Invalid data received from the target", 141, As::Runtime,
         As::Runtime},
        {"port", [] { throw cvPortUnavailableException(); }, "Communication port error", 20, As::Runtime, As::Runtime},
        {"eeprom", [] { throw cvEepromException("While parsing a.e2p, at line 2: oops"); },
         "While parsing a.e2p, at line 2: oops", 72, As::Runtime, As::Runtime},
        {"command", [] { throw cvCommandCantdoException(); }, "Remote command failure", 160, As::Runtime, As::Runtime},
        {"media full", [] { throw cvMediaOverflowException(); }, "Media is full", 190, As::Runtime, As::Runtime},
        {"library", [] { throw cvLibraryUnavailableException(); }, "Extension installation failed", 172, As::Runtime,
         As::Runtime},
        {"other media", [] { throw cvMediaWriteException(); }, "", 193, As::Exit, As::Exit},
        {"stop", [] { throw cvStopException(); }, "", 1, As::Exit, As::Exit},
        {"package", [] { throw cvUnknownParameterException("x unknown"); }, "", 152, As::Exit, As::Exit},
    };
    struct Throwing : DownloadStep {
        std::function<void()> fail;
        bool* destroyed;
        void initialise() override { fail(); }
        void sendContents() override {}
        void complete() override {}
        ~Throwing() override { *destroyed = true; }
    };
    auto classify = [](const std::function<void()>& run, ErrorCode& code) {
        try {
            run();
        } catch (const cvIOException& e) {
            code = e.code();
            return As::Unchanged;
        } catch (const cvExitException& e) {
            code = e.code();
            return As::Exit;
        } catch (const cvRuntimeException& e) {
            code = e.code();
            EXPECT_EQ(typeid(e), typeid(cvRuntimeException));
            return As::Runtime;
        }
        ADD_FAILURE() << "nothing was raised";
        return As::Unchanged;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::RecordingReporter reporter;
        bool destroyed = false;
        ErrorCode code = 0;
        const As stepAs = classify(
            [&] {
                RunStep(reporter, [&] {
                    auto step = std::make_unique<Throwing>();
                    step->fail = c.fail;
                    step->destroyed = &destroyed;
                    return step;
                });
            },
            code);
        EXPECT_EQ(stepAs, c.stepAs);
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(reporter.details, c.detail.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.detail});

        const As commandAs = classify([&] { RunCommandStatement(reporter, "Doing", c.fail); }, code);
        EXPECT_EQ(commandAs, c.commandAs);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(reporter.statuses.back(), "Doing");
    }
}

TEST(JobHost, CommandsAsThePackageBuildsThem) {
    Job j;
    j.target.dataReplies[0x33] = {BigEndian32(0xCAFEF00D)};
    j.target.dataReplies[0x50] = {BytesOf("iFLASH_SIZE")};
    j.target.dataReplies[0x00] = {BytesOf("ab"), BytesOf("cd")};

    EXPECT_EQ(j.host.runIntegerCommand({"Checking", "GET_FWCKSUM", "", {1, 2, 3, 4, 5, 6, 7, 8}}),
              static_cast<std::int32_t>(0xCAFEF00D));
    EXPECT_EQ(j.host.runStringCommand({"", "HWDETECT", "", {}}), "iFLASH_SIZE");
    j.host.runCommand({"Erasing", "ERASE_OBJ", "", {}});
    j.host.runCommand({"", "no such command", "", {}});
    std::string received;
    j.host.runDataCommand({"Retrieving", "imager", "image_get", {9}},
                          [&](const std::uint8_t* data, std::size_t size) { received.append(data, data + size); });

    const Bytes call =
        Concat({{0x00, 0x00, 0x00}, BigEndian32(ElfHash("imager")), BigEndian32(ElfHash("image_get")), {9}});
    EXPECT_EQ(j.target.commands(), (std::vector<Bytes>{{0x33, 1, 2, 3, 4, 5, 6, 7, 8}, {0x50}, {0x10}, {0xFF}, call}));
    EXPECT_EQ(received, "ab");
    EXPECT_EQ(j.reporter.statuses, (std::vector<std::string>{"Checking", "", "Erasing", "", "Retrieving"}));
}

TEST(JobHost, NamesResolveInThePackageUnlessDownloadingOtherFiles) {
    Job j;
    // The lengths differ as well as the places, so the streams show which of the two files was
    // opened.
    const Bytes inPackage = Pattern(100), inDirectory = Pattern(60);
    WriteArchive(j.dir.file("job.qpk"), {{"fw.bin", TextOf(inPackage)}});
    j.write("fw.bin", inDirectory);
    j.job.hasPackageFile = true;
    j.job.packagePath = j.dir.file("job.qpk");
    // Without this the trailer would follow the data and the streams would not equal the file
    // contents.
    j.job.doNotSendTerminalData = true;

    j.host.downloadFile("fw.bin");
    // While the flag is set, the same name is looked up in the working directory although the job
    // has a package.
    j.host.setDownloadingOtherFiles(true);
    j.host.downloadFile("fw.bin");
    j.host.setDownloadingOtherFiles(false);
    EXPECT_EQ(j.host.readBinaryHeader("fw.bin").opened, true);

    ASSERT_EQ(j.target.streams.size(), 2u);
    EXPECT_EQ(j.target.streams[0].data, inPackage);
    EXPECT_EQ(j.target.streams[1].data, inDirectory);
}

TEST(JobHost, HeaderOfANamedFile) {
    Job j;
    // The header claims 1000 bytes and ten follow it; the size reported below is the header's.
    j.write("app.qpb", Concat({Header({259, 1000, 0xDEADBEEF, 0x1000001, 0x1234, 0, 1}), Pattern(10)}));
    const BinaryHeaderInfo info = j.host.readBinaryHeader("app.qpb");
    EXPECT_TRUE(info.opened && info.hasHeader && info.hasCheckValue());
    EXPECT_EQ(info.version, 259);
    EXPECT_EQ(info.size, 1000u);
    EXPECT_EQ(info.checkValue, 0xDEADBEEFu);
    EXPECT_EQ(info.medium, 0x1000001u);
    EXPECT_EQ(info.startAddress, 0x1234u);
    // A missing file is reported through the opened flag here, where downloadFile throws.
    EXPECT_FALSE(j.host.readBinaryHeader("absent.qpb").opened);
}

TEST(JobHost, StopEndsAPauseAndTheStopCheck) {
    Job j;
    // Before the stop, both calls return normally; without this the throws below would prove
    // little.
    j.host.sleepMilliseconds(1);
    j.host.checkStop();
    j.line.link.stop();
    // The stop must cut the pause short, or the test would sit here for a minute.
    EXPECT_THROW(j.host.sleepMilliseconds(60000), cvStopException);
    // The stop stays in force after one call has thrown for it.
    EXPECT_THROW(j.host.checkStop(), cvStopException);
}

}  // namespace
}  // namespace ostrel
