// The boot ROM of families 1, 3, 7 and 8 and the family-1 probe, byte for
// byte against a scripted ROM.
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "link/boot/cvRomBootMethod.h"
#include "tests/unit/boot/BootRig.h"

namespace ostrel::test {
namespace {

TEST(RomBootMethod, BootsFamily8AndSendsA70ByteProgramIn32ByteBlocks) {
    BootRig rig;
    const Bytes program = Counting(70);
    std::vector<Exchange> steps = {{{0x28, 0x28}, {0x15}}, {XorChecked({0x04, 0x53, 0x07, 0x43, 0x01}), {0x06}}};
    Append(steps, RomBlocks(program));
    steps.push_back({{0x00, 0x00}, {}});
    rig.script(steps);

    cvRomBootMethod rom(rig.port, rig.environment, 2400, RatePacket::Newer);
    EXPECT_EQ(rig.target->settings.baudRate, 2400);
    ASSERT_TRUE(rom.connect());
    ASSERT_TRUE(rom.setSpeed(115200));
    EXPECT_EQ(rig.port.baudRate(), 115200);
    ProgramSource source(program);
    rom.sendProgram(source);
    rom.finish();

    rig.expectFinished();
    // 34, 34 and 8 bytes on the wire.
    EXPECT_EQ(RomBlocks(program)[2].host.size(), 8u);
    EXPECT_EQ(rig.target->settings.parity, Parity::None);
}

// The code byte after 0x53 follows the requested speed: 0x01 for 2400, 0x06 for 57600, 0x07 for
// 115200, 0x09 for 460800. The Short packet ends there, with a length byte of 0x02, while the two
// longer variants add a 0x43 pair and carry 0x04.
TEST(RomBootMethod, RatePacketOfEachVariant) {
    struct Case {
        RatePacket packet;
        int wakeSpeed;
        int speed;
        Bytes expected;
    } cases[] = {
        {RatePacket::Short, 2400, 2400, XorChecked({0x02, 0x53, 0x01})},
        {RatePacket::Short, 2400, 115200, XorChecked({0x02, 0x53, 0x07})},
        {RatePacket::Newer, 2400, 460800, XorChecked({0x04, 0x53, 0x09, 0x43, 0x01})},
        {RatePacket::Family3, 4800, 57600, XorChecked({0x04, 0x53, 0x06, 0x43, 0x02})},
    };
    for (const auto& c : cases) {
        BootRig rig;
        rig.script({{c.expected, {0x06}}});
        cvRomBootMethod rom(rig.port, rig.environment, c.wakeSpeed, c.packet);
        EXPECT_EQ(rig.target->settings.baudRate, c.wakeSpeed);
        EXPECT_TRUE(rom.setSpeed(c.speed));
        EXPECT_EQ(rig.port.baudRate(), c.speed);
        rig.expectFinished();
    }
}

TEST(RomBootMethod, ConnectAndSetSpeedReportAnswersOtherThanExpected) {
    // Connect wants NAK and the speed ACK: each gets the other, then nothing.
    for (const auto& [wake, speed] : {std::pair{Bytes{0x06}, Bytes{0x15}}, std::pair{Bytes{}, Bytes{}}}) {
        BootRig rig;
        rig.script({{{0x28, 0x28}, wake}, {XorChecked({0x02, 0x53, 0x07}), speed}});
        cvRomBootMethod rom(rig.port, rig.environment, 2400, RatePacket::Short);
        EXPECT_FALSE(rom.connect());
        EXPECT_FALSE(rom.setSpeed(115200));
        // The port changes speed only once the ROM has acknowledged the packet. After a NAK or
        // silence it stays at 2400, the rate at which the ROM is still listening.
        EXPECT_EQ(rig.port.baudRate(), 2400);
    }
}

TEST(RomBootMethod, RefusesSpeedsOutsideItsTable) {
    BootRig rig;
    cvRomBootMethod rom(rig.port, rig.environment, 2400, RatePacket::Newer);
    EXPECT_BOOT_FAILURE(rom.setSpeed(921600), cvBootFatalFailureException, 181, "Unsupported baud rate");
    // The speed is looked up before a packet is built, so the refusal leaves the line untouched.
    EXPECT_TRUE(rig.target->written.empty());
}

// A NAK and a silence both use up a try, and the same block is sent again unchanged. An ACK on the
// third try still succeeds; another answer there ends the download with an exception.
TEST(RomBootMethod, ABlockHasThreeTries) {
    const Bytes program = Counting(5);
    const Bytes block = RomBlock(program);
    {
        BootRig rig;
        rig.script({{block, {0x15}}, {block, {}}, {block, {0x06}}});
        cvRomBootMethod rom(rig.port, rig.environment, 2400, RatePacket::Newer);
        ProgramSource source(program);
        rom.sendProgram(source);
        rig.expectFinished();
    }
    {
        BootRig rig;
        rig.script({{block, {0x15}}, {block, {}}, {block, {0x18}}});
        cvRomBootMethod rom(rig.port, rig.environment, 2400, RatePacket::Newer);
        ProgramSource source(program);
        EXPECT_BOOT_FAILURE(rom.sendProgram(source), cvBootFatalFailureException, 181,
                            "Downloader installation error: giving up");
    }
}

TEST(RomBootMethod, FamilyOneProbeTellsTheTwoRomsApart) {
    const Bytes leave = {0x54, 0x05};
    struct Case {
        const char* name;
        int speed;
        std::vector<Exchange> steps;
        int result;
        int finalSpeed;
    } cases[] = {
        {"newer ROM", 460800, {{XorChecked({0x04, 0x53, 0x09, 0x43, 0x01}), {0x06}}}, 8, 460800},
        {"older ROM clipped to 115200",
         230400,
         {{XorChecked({0x04, 0x53, 0x08, 0x43, 0x01}), {0x15}},
          {leave, {0x15}},  // dropped by the purge before the second question
          {XorChecked({0x02, 0x53, 0x07}), {0x06}}},
         7,
         115200},
        {"older ROM at a lower speed",
         19200,
         {{XorChecked({0x04, 0x53, 0x04, 0x43, 0x01}), {0x15}}, {leave, {}}, {XorChecked({0x02, 0x53, 0x04}), {0x06}}},
         7,
         19200},
        {"older ROM refuses",
         115200,
         {{XorChecked({0x04, 0x53, 0x07, 0x43, 0x01}), {0x15}}, {leave, {}}, {XorChecked({0x02, 0x53, 0x07}), {0x15}}},
         0,
         2400},
        {"silence", 115200, {{XorChecked({0x04, 0x53, 0x07, 0x43, 0x01}), {}}}, 0, 2400},
        {"other answer", 115200, {{XorChecked({0x04, 0x53, 0x07, 0x43, 0x01}), {0x41}}}, 0, 2400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BootRig rig;
        rig.port.setBaudRate(9600);
        rig.script(c.steps);
        EXPECT_EQ(ProbeFamilyOne(rig.port, rig.environment, c.speed), c.result);
        EXPECT_EQ(rig.port.baudRate(), c.finalSpeed);
        rig.expectFinished();
    }
}

}  // namespace
}  // namespace ostrel::test
