// The boot protocols of families 2, 4, 5 and 10 byte for byte against a
// scripted ROM: XMODEM, the baseband loader and the sum-checked first stage.
#include <gtest/gtest.h>

#include <zlib.h>

#include <numeric>
#include <optional>

#include "core/Exceptions.h"
#include "link/boot/cvBasebandBootMethod.h"
#include "link/boot/cvSumBootMethod.h"
#include "link/boot/cvXmodemBootMethod.h"
#include "link/firstStage/FirstStage.h"
#include "tests/unit/boot/BootRig.h"

namespace ostrel::test {
namespace {

Bytes ToBytes(std::span<const std::uint8_t> span) { return Bytes(span.begin(), span.end()); }

// XMODEM blocks of 128 bytes numbered from 1, each acknowledged, then EOT.
std::vector<Exchange> XmodemBlocks(const Bytes& data) {
    std::vector<Exchange> steps;
    std::uint8_t number = 1;
    for (std::size_t at = 0; at < data.size(); at += 128, ++number) {
        Bytes payload = Slice(data, at, std::min<std::size_t>(128, data.size() - at));
        payload.resize(128, 0);
        const auto sum = static_cast<std::uint8_t>(std::accumulate(payload.begin(), payload.end(), 0u));
        steps.push_back({Concat({{0x01, number, static_cast<std::uint8_t>(0xFF - number)}, payload, {sum}}), {0x06}});
    }
    steps.push_back({{0x04}, {0x06}});
    return steps;
}

// Each case names the requested speed, the one-byte code the ROM must get, and the speed the port
// must end at. A request of 460800 is cut to 115200 and so is sent as '7'.
TEST(XmodemBootMethod, ConnectTellsTheSpeedAtMost115200) {
    struct Case {
        int requested;
        std::uint8_t code;
        int speed;
    } cases[] = {{460800, '7', 115200}, {9600, '3', 9600}, {2400, '1', 2400}};
    for (const auto& c : cases) {
        BootRig rig;
        // Holds the speed in force at the latest write. The port's speed after connect() could not
        // show whether the code went out before or after the switch.
        int speedAtWrite = 0;
        rig.target->onWrite = [&](FakeTarget& t, const Bytes& bytes) {
            speedAtWrite = t.settings.baudRate;
            // The target answers 0x15, the NAK by which an XMODEM receiver asks for data, to the
            // exact code byte and to nothing else. A wrong code therefore ends as a failed
            // connect().
            if (bytes == Bytes{c.code}) t.send({0x15});
        };
        cvXmodemBootMethod xmodem(rig.port, rig.environment, c.requested);
        EXPECT_TRUE(xmodem.connect());
        // The code must still go out at 2400, whatever was requested; the port changes speed after
        // that.
        EXPECT_EQ(speedAtWrite, 2400);
        EXPECT_EQ(rig.port.baudRate(), c.speed);
        EXPECT_EQ(rig.environment.sleeps, std::vector<int>{100});
    }
    // A target that says nothing makes connect() return false instead of throwing.
    BootRig silent;
    EXPECT_FALSE(cvXmodemBootMethod(silent.port, silent.environment, 115200).connect());
}

TEST(XmodemBootMethod, InternalRamTakesA300ByteProgramDirectly) {
    BootRig rig;
    const Bytes program = Counting(300, 7);
    const auto steps = XmodemBlocks(program);
    // Two full blocks, one with the remaining 44 bytes, and the EOT. It is an ASSERT because the
    // next lines index the third step.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[2].host[1], 3);
    // Skips the 3 header bytes and the 44 program bytes; the 84 left before the checksum must be
    // padding.
    EXPECT_EQ(Slice(steps[2].host, 3 + 44, 84), Bytes(84, 0));
    rig.script(steps);
    cvXmodemBootMethod xmodem(rig.port, rig.environment, 115200);
    ASSERT_TRUE(xmodem.supportsRam(false));
    xmodem.selectRam(false);
    ProgramSource source(program);
    xmodem.sendProgram(source);
    rig.expectFinished();
}

TEST(XmodemBootMethod, ExternalRamLoadsTheFirstStageThenBlocks) {
    BootRig rig;
    const Bytes program = Counting(40);
    const Bytes firstStage = ToBytes(XmodemFirstStage());
    // For external RAM the XMODEM part carries the first stage instead of the program, which then
    // follows in the blocks of RomBlocks().
    auto steps = XmodemBlocks(firstStage);
    EXPECT_EQ(steps.size(), 13u);  // 1440 bytes in 12 blocks, then EOT
    // This message ends the XMODEM framing: it is XOR-checked and is answered by the loaded stage.
    // Its third byte follows the speed, 0x09 for 460800 here and 0x07 for 115200 in the refusal
    // test of family 10.
    steps.push_back({XorChecked({0x04, 0x53, 0x09, 0x43, 0x01}), {0x06}});
    Append(steps, RomBlocks(program));
    // The two closing zero bytes are scripted without an answer.
    steps.push_back({{0x00, 0x00}, {}});
    rig.script(steps);
    // 921600 is more than this path uses; the last check expects 460800, in line with the 0x09
    // above.
    cvXmodemBootMethod xmodem(rig.port, rig.environment, 921600);
    xmodem.selectRam(true);
    ProgramSource source(program);
    xmodem.sendProgram(source);
    rig.expectFinished();
    EXPECT_EQ(rig.port.baudRate(), 460800);
}

// Ten bytes make one block and the EOT, so index 0 is the block and index 1 the end. A NAK to the
// block and silence after the EOT must give the same exception, code and text.
TEST(XmodemBootMethod, ARefusedBlockOrEndFailsTheDownload) {
    const Bytes program = Counting(10);
    auto refusedBlock = XmodemBlocks(program);
    refusedBlock[0].rom = {0x15};
    auto silentEnd = XmodemBlocks(program);
    silentEnd[1].rom = {};
    for (const auto& steps : {refusedBlock, silentEnd}) {
        BootRig rig;
        rig.script(steps);
        cvXmodemBootMethod xmodem(rig.port, rig.environment, 115200);
        xmodem.selectRam(false);
        ProgramSource source(program);
        EXPECT_BOOT_FAILURE(xmodem.sendProgram(source), cvBootFatalFailureException, 181, "Download failed");
    }
}

// Sixteen recognisable bytes that the ROM returns for 'Q'. The host must send them back unchanged
// behind 'D' and four zero bytes.
const Bytes kRecord = Counting(16, 0xA0);

// The baseband's answer to the speed and RAM set-up after 'R'.
std::vector<Exchange> BasebandSetup(std::uint8_t code, std::vector<Exchange> ram) {
    std::vector<Exchange> steps = {
        {{'R', code}, {'O'}}, {{'Q'}, kRecord}, {Concat({{'D', 0, 0, 0, 0}, kRecord}), {'O'}}};
    Append(steps, ram);
    return steps;
}

// Five bytes on the wire: 'S' and the value with its lowest byte first.
Bytes SetRegister(std::uint32_t value) { return Concat({{'S'}, LittleEndian(value)}); }

TEST(BasebandBootMethod, ConnectWaitsForTheAnnouncementAndTheEcho) {
    struct Case {
        const char* name;
        Bytes announce;
        std::vector<Exchange> steps;
        bool connected;
    } cases[] = {
        {"echo", {0x81, 0x81}, {{{'D'}, {'D'}}, {{0x54, 0x00}, {'O'}}}, true},
        {"announced again", {0x81, 0x81}, {{{'D'}, {0x81}}, {{'D'}, {'D'}}, {{0x54, 0x00}, {'O'}}}, true},
        {"no announcement", {0x81, 0x00}, {{{'D'}, {}}}, false},
        {"silence", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootRig rig;
        rig.target->send(c.announce);
        rig.script(c.steps);
        cvBasebandBootMethod baseband(rig.port, rig.environment, BasebandVariant::Family4);
        EXPECT_EQ(baseband.connect(), c.connected);
        EXPECT_EQ(rig.target->settings.parity, Parity::Even);
        EXPECT_EQ(rig.target->settings.baudRate, 115200);
        rig.expectFinished();
    }
    BootRig rig;
    rig.target->send({0x81, 0x81});
    rig.script({{{'D'}, {'X'}}});
    cvBasebandBootMethod baseband(rig.port, rig.environment, BasebandVariant::Family5);
    EXPECT_BOOT_FAILURE(baseband.connect(), cvBootFatalFailureException, 181, "Failed to connect with the baseband");
}

TEST(BasebandBootMethod, SetSpeedMapsTheSpeedAndPreparesRam) {
    // The 'L' block carries 3, the number of words less one, so four words follow.
    const std::vector<Exchange> family4External = {
        {SetRegister(0x30000000), {'O'}},
        {Concat({{'L', 3}, LittleEndian(1), LittleEndian(0x805), LittleEndian(0x805), LittleEndian(0)}), {'O'}},
        {SetRegister(0x18000000), {'O'}}};
    // Internal RAM of family 4 repeats the external set-up and differs in the last register value
    // alone.
    auto family4Internal = family4External;
    family4Internal[2].host = SetRegister(0x0C000000);
    const std::vector<Exchange> family5External = {
        {SetRegister(0xBC000000), {'O'}},
        {Concat({{'L', 3}, LittleEndian(4), LittleEndian(0x805), LittleEndian(0x805), LittleEndian(0)}), {'O'}},
        {SetRegister(0x90000000), {'O'}}};
    const std::vector<Exchange> family5Internal = {{SetRegister(0), {'O'}}};
    // Speeds outside the table's reach are replaced: 921600 runs at 460800 with code 6, and 4800
    // runs at 115200 with code 4.
    struct Case {
        BasebandVariant variant;
        std::optional<bool> external;  // nothing: the variant's default
        int speed;
        std::uint8_t code;
        int runSpeed;
        std::vector<Exchange> ram;
    } cases[] = {
        {BasebandVariant::Family4, {}, 921600, 6, 460800, family4External},
        {BasebandVariant::Family4, false, 4800, 4, 115200, family4Internal},
        {BasebandVariant::Family4, true, 230400, 5, 230400, family4External},
        {BasebandVariant::Family5, true, 9600, 0, 9600, family5External},
        {BasebandVariant::Family5, {}, 57600, 3, 57600, family5Internal},
    };
    for (const auto& c : cases) {
        BootRig rig;
        rig.script(BasebandSetup(c.code, c.ram));
        cvBasebandBootMethod baseband(rig.port, rig.environment, c.variant);
        // connect() is not called here, so the parity is put on the port by hand; it must read
        // Even after the speed change.
        rig.port.setParity(1);
        // Without this call the variant decides: the table expects external RAM for family 4 and
        // internal RAM for family 5.
        if (c.external) baseband.selectRam(*c.external);
        EXPECT_TRUE(baseband.setSpeed(c.speed));
        EXPECT_EQ(rig.port.baudRate(), c.runSpeed);
        EXPECT_EQ(rig.target->settings.parity, Parity::Even);
        // Family 5 needs one pause of 1000 in the set-up, and family 4 must add none.
        EXPECT_EQ(rig.environment.sleeps,
                  c.variant == BasebandVariant::Family5 ? std::vector<int>{1000} : std::vector<int>{});
        rig.expectFinished();
    }
}

TEST(BasebandBootMethod, LoadsWholeWordsAndJumps) {
    BootRig rig;
    const Bytes program = Counting(150);
    // 150 bytes split into 128 and 22. The first block has 32 words, sent as 31; the second gets
    // two zeros to reach 24 bytes, 6 words, sent as 5.
    rig.script({{Concat({{'L', 31}, Slice(program, 0, 128)}), {'O'}},
                {Concat({{'L', 5}, Slice(program, 128, 22), {0, 0}}), {'O'}},
                {SetRegister(0x0C000000), {'O'}},
                {{'J'}, {}}});
    cvBasebandBootMethod baseband(rig.port, rig.environment, BasebandVariant::Family4);
    // Chooses the value of the 'S' command before the jump: 0x0C000000, as in the internal RAM
    // set-up of family 4.
    baseband.selectRam(false);
    ProgramSource source(program);
    baseband.sendProgram(source);
    baseband.finish();
    rig.expectFinished();
    // Loading runs with even parity; after finish() the line must be at no parity and two stop
    // bits.
    EXPECT_EQ(rig.target->settings.parity, Parity::None);
    EXPECT_EQ(rig.target->settings.stopBits, 2);

    // Twenty bytes are whole words already, so nothing is padded: 'L', the count 4 and the data
    // make 22 bytes. finish() is not called, hence no 'S' or 'J' in the script.
    BootRig small;
    small.script({{Concat({{'L', 4}, Counting(20)}), {'O'}}});
    cvBasebandBootMethod other(small.port, small.environment, BasebandVariant::Family5);
    const Bytes twentyBytes = Counting(20);
    ProgramSource twenty(twentyBytes);
    other.sendProgram(twenty);
    EXPECT_EQ(small.target->written.size(), 22u);
    small.expectFinished();
}

// A wrong letter and silence are treated alike. The exception class and code 183 differ from the
// 181 of a failed connect().
TEST(BasebandBootMethod, AnAnswerOtherThanOFailsTheBoot) {
    for (const Bytes& answer : {Bytes{'N'}, Bytes{}}) {
        BootRig rig;
        rig.script({{{'R', 4}, answer}});
        cvBasebandBootMethod baseband(rig.port, rig.environment, BasebandVariant::Family4);
        EXPECT_BOOT_FAILURE(baseband.setSpeed(115200), cvBootGarbageException, 183,
                            "Failed to communicate with the baseband");
    }
}

// The first stage of family 10 as the ROM must see it: size packets when
// the size changes, data packets, then the Adler-32 of the whole stage.
std::vector<Exchange> SumFirstStagePackets() {
    const Bytes stage = ToBytes(SumFirstStage());
    std::vector<Exchange> steps;
    std::size_t size = 0;
    for (std::size_t at = 0; at < stage.size(); at += 128) {
        const std::size_t n = std::min<std::size_t>(128, stage.size() - at);
        if (n != size) {
            steps.push_back({SumChecked({0x01, static_cast<std::uint8_t>(n), 0, 0, 0}), {0x06}});
            size = n;
        }
        steps.push_back({SumChecked(Concat({{0x16}, Slice(stage, at, n)})), {0x06}});
    }
    const auto adler =
        static_cast<std::uint32_t>(adler32(adler32(0, Z_NULL, 0), stage.data(), static_cast<uInt>(stage.size())));
    steps.push_back({SumChecked(Concat({{0x04}, LittleEndian(adler)})), {0x06}});
    return steps;
}

TEST(SumBootMethod, ConnectAndSetSpeed) {
    BootRig rig;
    rig.target->cts = false;
    rig.target->onResynchronised = [](FakeTarget& t) { t.cts = true; };
    rig.script(
        {{SumChecked({0x02, 0xFF, 0xFF, 0xFF, 0xFF}), {0x15}}, {SumChecked({0x02, 0x06, 0x00, 0x00, 0x00}), {0x06}}});
    cvSumBootMethod sum(rig.port, rig.environment, 115200);
    ASSERT_TRUE(sum.connect());
    EXPECT_EQ(rig.target->settings.baudRate, 2400);
    ASSERT_TRUE(sum.setSpeed(115200));
    EXPECT_EQ(rig.port.baudRate(), 115200);
    EXPECT_EQ(rig.target->handshakes, 1);
    EXPECT_TRUE(rig.target->rts);
    EXPECT_EQ(rig.environment.sleeps, (std::vector<int>{50, 10, 10}));
    rig.expectFinished();
}

TEST(SumBootMethod, SendsTheFirstStageThenTheProgramInBlocks) {
    const auto steps = SumFirstStagePackets();
    EXPECT_EQ(steps.size(), 18u);  // 14 packets of 128 and one of 32, two sizes, the end
    BootRig rig;
    const Bytes program = Counting(33);
    auto all = steps;
    // From here the first stage answers instead of the ROM, so the check changes from SumChecked
    // to XorChecked and the program follows as in the external RAM case of XMODEM.
    all.push_back({XorChecked({0x04, 0x53, 0x09, 0x43, 0x01}), {0x06}});
    Append(all, RomBlocks(program));
    all.push_back({{0x00, 0x00}, {}});
    rig.script(all);
    cvSumBootMethod sum(rig.port, rig.environment, 921600);
    ProgramSource source(program);
    sum.sendProgram(source);
    rig.expectFinished();
    // Exactly one pause of 500 in the whole download.
    EXPECT_EQ(rig.environment.sleeps, std::vector<int>{500});
}

TEST(SumBootMethod, RefusalsFailTheDownload) {
    auto refusedPacket = SumFirstStagePackets();
    // Index 0 is the size packet, so index 3 is the third data packet, refused in the middle of
    // the stage.
    refusedPacket[3].rom = {0x15};
    auto refusedSpeed = SumFirstStagePackets();
    // Here the whole stage is accepted and the speed command after it is refused. Both failures
    // must look the same to the caller.
    refusedSpeed.push_back({XorChecked({0x04, 0x53, 0x07, 0x43, 0x01}), {0x15}});
    for (const auto& steps : {refusedPacket, refusedSpeed}) {
        BootRig rig;
        rig.script(steps);
        cvSumBootMethod sum(rig.port, rig.environment, 115200);
        const Bytes program = Counting(4);
        ProgramSource source(program);
        EXPECT_BOOT_FAILURE(sum.sendProgram(source), cvBootFatalFailureException, 181, "Download failed");
    }
}

}  // namespace
}  // namespace ostrel::test
