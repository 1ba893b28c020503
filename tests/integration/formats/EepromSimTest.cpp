// EEPROM parameter files parsed and sent with EEPROM_PRG to the simulated
// module's RAM downloader over RFC 2217; the module's list of received
// parameters is compared with what the files say.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/Exceptions.h"
#include "formats/eeprom/cvEepromParameterSink.h"
#include "formats/eeprom/cvEepromParser.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/cvTargetLink.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

// What the download step does with each finished parameter.
class CommandChannelSink : public cvEepromParameterSink {
public:
    explicit CommandChannelSink(cvCommandChannel& channel) : channel_(channel) {}
    void program(const cvEepromParameter& parameter) override {
        channel_.execute(cvCodeCommand(NamedCommand("EEPROM_PRG"), EepromProgramArgument(parameter)));
    }

private:
    cvCommandChannel& channel_;
};

// One simulated module, the link to it, and the EEPROM files of a test.
struct Session {
    // Members are destroyed in reverse order: the channel goes before the link it uses, the link
    // before its byte counter and the simulator it talks to, and the directory that takes the
    // simulator's output goes last.
    test::TempDir dir{"eeprom-sim"};
    std::unique_ptr<test::SimProcess> sim;
    std::atomic<std::int32_t> sent{0};
    std::unique_ptr<cvTargetLink> link;
    std::unique_ptr<cvCommandChannel> channel;

    explicit Session(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(), {"--output-dir", dir.file("out")});
        sim = std::make_unique<test::SimProcess>(arguments);
        link = std::make_unique<cvTargetLink>(sim->url(), 115200, sent);
        channel = std::make_unique<cvCommandChannel>(*link);
    }

    void send(const std::vector<std::pair<std::string, std::string>>& files) {
        std::vector<std::string> names;
        for (const auto& [name, text] : files) {
            dir.write(name, text);
            names.push_back(name);
        }
        CommandChannelSink sink(*channel);
        cvEepromSinkFactory factory(sink);
        cvEepromParser parser(
            names, [&](const std::string& name) { return test::TempDir::read(dir.file(name)); }, factory);
        parser.parseAll();
    }

    // The parameters the module holds, one "<identifier> <data>" line each.
    std::string moduleEeprom() {
        // Stopped first, so that the file is read when the simulator no longer writes it; nothing
        // can be sent in this session afterwards.
        sim->stop();
        return test::TempDir::read(dir.file("out") + "/module0.eeprom.txt");
    }
};

// The name alone fixes the identifier and the widths here: 513 becomes the bytes 01 02, and 70000
// (0x11170) becomes 70 11 01 00. Five ramp values share one 32-bit word, 4, 4, 4, 12 and 8 bits
// from the top, so 1 2 3 4 5 gives 0x12300405, sent low byte first as 05 04 30 12.
const char* const kOldFormat =
    "// calibration, table format\r\n"
    "WAntennaGain\r\n"
    "7\r\n"
    "WThinDacValue\r\n"
    "513 // DAC\r\n"
    "WSettings\r\n"
    "1 2 3 4 5 6 7 8 audio\r\n"
    "9 10 11 12 13 14 15 16\r\n"
    "70000\r\n"
    "WNewEParamPwRamp\r\n"
    "1 2 3 4 5  1 2 3 4 5  1 2 3 4 5\r\n"
    "1 2 3 4 5  1 2 3 4 5  1 2 3 4 5\r\n"
    "1 2 3 4 5  1 2 3 4 5  15 15 15 4095 255\r\n";

// The header line carries the identifier and the size in bytes, and the type after the values sets
// their width: 1 -2 %s8 gives 01 FE. Hello has five bytes and is filled up with zeros to 8.
const char* const kNewFormat =
    "WX 300 4 0\n"
    "1 -2 %s8\n"
    "513 %u16\n"
    "WName 0x0A00 8 0\n"
    "Hello  %ascii\n"
    "WWide 0x80000001 8 0\n"
    "0xDEADBEEF %u32 -1 %s32\n";

TEST(EepromToSimulatedModule, BothFormatsArriveAsTheFilesSay) {
    Session session;
    session.send({{"old.e2p", kOldFormat}, {"new.e2p", kNewFormat}});
    std::string ramp;
    for (int word = 0; word < 8; ++word) ramp += "05043012";
    EXPECT_EQ(session.moduleEeprom(),
              "00000011 07\n"
              "00000056 0102\n"
              "000002A8 0102030405060708090A0B0C0D0E0F1070110100\n"
              "00000020 " +
                  ramp +
                  "FFFFFFFF\n"
                  "0000012C 01FE0102\n"
                  "00000A00 48656C6C6F000000\n"
                  "80000001 EFBEADDEFFFFFFFF\n");
}

TEST(EepromToSimulatedModule, AFailingThirdParameterLeavesTheFirstTwoWritten) {
    Session session;
    try {
        session.send({{"third.e2p", "WAntennaGain\n1\nWX 5 1 0\n2 %u8\nWImei\n1 2 3 4 5 6 7 8\n"},
                      {"never.e2p", "WAntennaGain\n9\n"}});
        ADD_FAILURE() << "the file was accepted";
    } catch (const cvEepromException& error) {
        EXPECT_EQ(error.code(), 72);
        EXPECT_EQ(error.message(), "While parsing third.e2p, at line 6: not enough data for Imei");
    }
    EXPECT_EQ(session.moduleEeprom(), "00000011 01\n00000005 02\n");
}

TEST(EepromToSimulatedModule, AFailedCommandEndsTheFileAsTheChannelRaisesIt) {
    // The second 0x30 command is answered with a failure, so the value 2 is not stored and the
    // value 3 must not be sent at all.
    Session session({"--reply", "0x30#2=fail"});
    EXPECT_THROW(session.send({{"f.e2p", "WAntennaGain\n1\nWAntennaGain\n2\nWAntennaGain\n3\n"}}),
                 cvCommandFailureException);
    EXPECT_EQ(session.moduleEeprom(), "00000011 01\n");
}

}  // namespace
}  // namespace ostrel
