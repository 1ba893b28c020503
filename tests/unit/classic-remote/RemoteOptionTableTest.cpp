#include "classic/remote/RemoteOptionTable.h"

#include <gtest/gtest.h>

#include "tests/unit/classic-remote/SetOptionsBytes.h"

namespace ostrel::classic {
namespace {

SetOptionsRecord Record(int port, const std::string& binaries, std::uint32_t rate = 115200) {
    test::SetOptionsBytes poke;
    poke.port(port).rate(rate).workingDir("/files/" + std::to_string(port)).binaries(binaries);
    return *ParseSetOptions(poke.bytes);
}

TEST(RemoteOptionTable, ASetoptGivesThePortsJobWithTheFixedFields) {
    test::SetOptionsBytes poke;
    poke.port(3).rate(460800).workingDir("/w").binaries("a.bin|").eeprom("e.e2p|").customization("c.cus|");
    poke.u8(825, 0).u8(826, 1).u8(827, 1).u8(828, 1).u8(829, 1).u32(830, 0x2000).u32(834, 2);
    RemoteOptionTable table;
    EXPECT_EQ(table.Store(*ParseSetOptions(poke.bytes)), "COM3");

    const ClassicJob job = table.JobFor("COM3");
    EXPECT_EQ(job.portName, "COM3");
    EXPECT_EQ(job.rate, "460800");
    EXPECT_EQ(job.workingDirectory, "/w");
    EXPECT_EQ(job.binaries, std::vector<std::string>{"a.bin"});
    EXPECT_EQ(job.eepromFiles, std::vector<std::string>{"e.e2p"});
    EXPECT_EQ(job.customizationFiles, std::vector<std::string>{"c.cus"});
    EXPECT_FALSE(job.eraseFirmwareBinary);
    EXPECT_TRUE(job.eraseObjects && job.eraseCustomizationFiles && job.eraseWholeFlash && job.reset);
    EXPECT_EQ(job.startAddress, 0x2000u);
    EXPECT_EQ(job.cpuType, 2);
    // What a client cannot set.
    EXPECT_EQ(job.downloadPlace, DownloadPlace::Flash);
    EXPECT_FALSE(job.sendFF || job.noTerminalData || job.upload || job.eraseCustomizationBinary);
    EXPECT_EQ(job.uploadFileName, "");
    EXPECT_EQ(job.uploadStartAddress, 0u);
    EXPECT_EQ(job.uploadSize, 0u);
    EXPECT_EQ(job.tryNumber, 20);
}

TEST(RemoteOptionTable, Port255ChangesEveryPortWithoutItsOwnRecord) {
    RemoteOptionTable table;
    table.Store(Record(3, "own.bin|"));
    EXPECT_EQ(table.JobFor("COM4").binaries, std::vector<std::string>{});
    EXPECT_EQ(table.Store(Record(255, "default.bin|", 230400)), "COM255");

    const ClassicJob other = table.JobFor("COM4");
    EXPECT_EQ(other.portName, "COM4");
    EXPECT_EQ(other.binaries, std::vector<std::string>{"default.bin"});
    EXPECT_EQ(other.rate, "230400");
    EXPECT_EQ(table.JobFor("COM3").binaries, std::vector<std::string>{"own.bin"});
    table.Store(Record(10, "ten.bin|"));
    EXPECT_EQ(table.Ports(), (std::vector<std::string>{"COM255", "COM3", "COM10"}));
}

TEST(RemoteOptionTable, ASecondSetoptOverwritesTheWholeRecord) {
    RemoteOptionTable table;
    test::SetOptionsBytes first;
    first.port(2).binaries("a.bin|b.bin|").eeprom("p.e2p|").u8(829, 1);
    table.Store(*ParseSetOptions(first.bytes));
    table.Store(Record(2, "c.bin|"));
    const ClassicJob job = *table.Stored("COM2");
    EXPECT_EQ(job.binaries, std::vector<std::string>{"c.bin"});
    EXPECT_TRUE(job.eepromFiles.empty());
    EXPECT_FALSE(job.reset);
    EXPECT_FALSE(table.Stored("COM9"));
}

}  // namespace
}  // namespace ostrel::classic
