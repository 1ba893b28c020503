// The UART download mode of families 11 and 12: command transactions, the
// chip's word requests and the second stage, against a scripted chip.
#include <gtest/gtest.h>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/firstStage/FirstStage.h"
#include "link/boot/cvUartBootMethod.h"
#include "tests/unit/boot/BootRig.h"

namespace ostrel::test {
namespace {

const Bytes kGetInfo = LittleEndian(1);
const Bytes kStartDownload = LittleEndian(4);
const Bytes kSendWords = LittleEndian(5);
const Bytes kAck = {0x06};

// A status word of 0x81 is followed by the number of words wanted and the most that one command
// may carry. The default of 8 words is the 32 bytes to which Words() pads.
Bytes Request(std::uint32_t words, std::uint32_t most = 8) {
    return Concat({LittleEndian(0x81), LittleEndian(words), LittleEndian(most)});
}

// The loader words that SENDWORDS carries, padded to 32 bytes.
Bytes Words(int flavour, std::size_t from, std::size_t count) {
    // Offsets and counts are in bytes, not words: the last 4 words of a 20-word request are
    // Words(flavour, 64, 16). The range must lie inside the loader, and a count above 32 would be
    // cut by the resize.
    const auto loader = UartLoader(flavour);
    Bytes words(loader.begin() + static_cast<std::ptrdiff_t>(from),
                loader.begin() + static_cast<std::ptrdiff_t>(from + count));
    words.resize(32, 0);
    return words;
}

// Both GETINFO checks and STARTDWL, whose answers end with `afterStart`.
std::vector<Exchange> Start(const Bytes& afterStart) {
    // A good GETINFO answer is two ACKs, one for the command and one for its execution, then the
    // chip info 0x01 0x00. STARTDWL also gets two ACKs, and the status that follows decides
    // whether words are sent.
    return {{kGetInfo, {0x06, 0x06, 0x01, 0x00}},
            {kGetInfo, {0x06, 0x06, 0x01, 0x00}},
            {kStartDownload, Concat({kAck, kAck, afterStart})}};
}

// Once the loader runs, it speaks the protocol of the boot ROM: a speed packet with `code`, the
// program in ROM blocks and the closing zero bytes. The expected bytes are therefore built by the
// same helpers as in the ROM tests.
std::vector<Exchange> SecondStage(const Bytes& program, std::uint8_t code) {
    std::vector<Exchange> steps = {{XorChecked({0x04, 0x53, code, 0x43, 0x01}), kAck}};
    Append(steps, RomBlocks(program));
    steps.push_back({{0x00, 0x00}, {}});
    return steps;
}

// Both loader sizes divide by four, 31844 into 7961 words and 30932 into 7733, so the word
// requests can cover an image without a remainder.
TEST(UartBootMethod, LoaderImagesHaveTheirLengthsAndHeader) {
    const Bytes header = {0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(UartLoader(0).size(), 31844u);
    EXPECT_EQ(UartLoader(1).size(), 30932u);
    for (int flavour : {0, 1}) EXPECT_EQ(Bytes(UartLoader(flavour).begin(), UartLoader(flavour).begin() + 8), header);
    EXPECT_EQ(XmodemFirstStage().size(), 1440u);
    EXPECT_EQ(SumFirstStage().size(), 1824u);
}

TEST(UartBootMethod, ConnectAsksForTheChipInfoAt115200) {
    BootRig rig;
    // Starting at 9600 shows that the boot method sets 115200 itself.
    rig.port.setBaudRate(9600);
    rig.script({{kGetInfo, {0x06, 0x06, 0x01, 0x00}}});
    cvUartBootMethod uart(rig.port, rig.environment, 0, 115200);
    EXPECT_TRUE(uart.connect());
    EXPECT_EQ(rig.port.baudRate(), 115200);
    EXPECT_TRUE(rig.target->rts);
    EXPECT_EQ(rig.environment.sleeps, std::vector<int>{50});
    EXPECT_FALSE(uart.supportsRam(true));
    EXPECT_TRUE(uart.supportsRam(false));

    // With nothing scripted the chip stays silent, and connect() reports that as false instead of
    // letting a timeout escape.
    BootRig silent;
    EXPECT_FALSE(cvUartBootMethod(silent.port, silent.environment, 0, 115200).connect());
}

// With at most 8 words per command, 20 words need three SENDWORDS at byte offsets 0, 32 and 64.
// The last one carries 16 loader bytes and 16 zeros. Each command is acknowledged before its words
// go out.
TEST(UartBootMethod, ServesARequestFor20WordsIn8And8And4) {
    for (int flavour : {0, 1}) {
        BootRig rig;
        const Bytes program = Counting(40);
        auto steps = Start(Request(20));
        steps.push_back({kSendWords, kAck});
        steps.push_back({Words(flavour, 0, 32), kAck});
        steps.push_back({kSendWords, kAck});
        steps.push_back({Words(flavour, 32, 32), kAck});
        steps.push_back({kSendWords, kAck});
        // The last burst is confirmed, then the loader reports that it runs.
        steps.push_back({Words(flavour, 64, 16), Concat({kAck, kAck, LittleEndian(0xF0)})});
        Append(steps, SecondStage(program, 0x08));
        rig.script(steps);

        cvUartBootMethod uart(rig.port, rig.environment, flavour, 230400);
        ProgramSource source(program);
        uart.sendProgram(source);
        rig.expectFinished();
        EXPECT_EQ(rig.port.baudRate(), 230400);
        EXPECT_EQ(rig.environment.sleeps, std::vector<int>{500});
    }
}

// Status 0xF0 straight after STARTDWL skips the word transfer. The second stage tops out at
// 460800, so a request for 921600 sends code 0x09 and leaves the port at 460800.
TEST(UartBootMethod, LoaderAlreadyRunningNeedsNoWords) {
    BootRig rig;
    const Bytes program = Counting(3);
    auto steps = Start(LittleEndian(0xF0));
    Append(steps, SecondStage(program, 0x09));
    rig.script(steps);
    cvUartBootMethod uart(rig.port, rig.environment, 1, 921600);
    ProgramSource source(program);
    uart.sendProgram(source);
    rig.expectFinished();
    EXPECT_EQ(rig.port.baudRate(), 460800);
}

TEST(UartBootMethod, RetriesAGetInfoAfterABreakOnlyWhenRetrying) {
    BootRig rig;
    const Bytes program = Counting(3);
    std::vector<Exchange> steps = {{kGetInfo, {0x15}}, {kGetInfo, {0x06, 0x06, 0x01, 0x00}}, {kGetInfo, {0x15}}};
    rig.script(steps);
    std::vector<std::string> lines;
    auto previous = SetDiagnosticSink([&](std::string_view line) { lines.emplace_back(line); });
    cvUartBootMethod uart(rig.port, rig.environment, 0, 115200);
    ProgramSource source(program);
    EXPECT_BOOT_FAILURE(uart.sendProgram(source), cvBootFatalFailureException, 181, "Download failed 3");
    SetDiagnosticSink(previous);
    EXPECT_EQ(rig.environment.sleeps, (std::vector<int>{1, 1}));  // one break
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "incorrect command acknowledge to UDM_UART_CMD_GETINFO request (0x15 instead of 0x06)\n");
    rig.expectFinished();
}

TEST(UartBootMethod, ProtocolViolationsAreNumbered) {
    struct Case {
        const char* name;
        std::vector<Exchange> steps;
        std::string text;
    } cases[] = {
        {"wrong chip info", {{kGetInfo, {0x06, 0x06, 0x02, 0x00}}}, "Download failed 7"},
        {"wrong second chip info",
         {{kGetInfo, {0x06, 0x06, 0x01, 0x00}}, {kGetInfo, {0x06, 0x06, 0x00, 0x00}}},
         "Download failed 8"},
        {"refused execution", {{kGetInfo, {0x06, 0x18}}}, "Download failed 5"},
        {"aborted", Start(LittleEndian(0xF1)), "Download failed 9"},
        {"unknown status", Start(Concat({LittleEndian(0x82), LittleEndian(1), LittleEndian(8)})), "Download failed 11"},
        {"no words", Start(Request(0)), "Download failed 12"},
        {"too many per command", Start(Request(4, 16)), "Download failed 13"},
    };
    auto previous = SetDiagnosticSink([](std::string_view) {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootRig rig;
        rig.script(c.steps);
        cvUartBootMethod uart(rig.port, rig.environment, 0, 115200);
        const Bytes program = Counting(3);
        ProgramSource source(program);
        EXPECT_BOOT_FAILURE(uart.sendProgram(source), cvBootFatalFailureException, 181, c.text);
    }
    SetDiagnosticSink(previous);
}

TEST(UartBootMethod, ABurstNotConfirmedFailsAndASilentChipTimesOut) {
    auto unconfirmed = Start(Request(1));
    unconfirmed.push_back({kSendWords, kAck});
    // One word is sent as 4 loader bytes and 28 zeros. The first ACK accepts the burst, and the
    // NAK in place of the confirmation gives failure 16.
    unconfirmed.push_back({Words(0, 0, 4), {0x06, 0x15}});
    BootRig rig;
    rig.script(unconfirmed);
    cvUartBootMethod uart(rig.port, rig.environment, 0, 115200);
    const Bytes program = Counting(3);
    ProgramSource source(program);
    EXPECT_BOOT_FAILURE(uart.sendProgram(source), cvBootFatalFailureException, 181, "Download failed 16");

    // Here the chip acknowledges STARTDWL but sends no status. The port's timeout passes through
    // sendProgram() unchanged instead of becoming a numbered failure.
    BootRig silent;
    silent.script(Start({}));
    cvUartBootMethod waiting(silent.port, silent.environment, 0, 115200);
    ProgramSource again(program);
    EXPECT_THROW(waiting.sendProgram(again), cvPortTimeoutException);
}

}  // namespace
}  // namespace ostrel::test
