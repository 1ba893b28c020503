// The byte-level tables and codecs of the link: checks, answer codes,
// command layouts, the name hash, media names, error numbers and plugin
// headers.
#include <gtest/gtest.h>

#include <cstring>

#include "core/Exceptions.h"
#include "link/command/Media.h"
#include "link/command/PluginHeader.h"
#include "link/command/RemoteCommands.h"
#include "link/command/TargetErrors.h"
#include "link/frame/Answers.h"
#include "link/frame/Checks.h"
#include "tests/unit/link/FakeLink.h"

namespace ostrel {
namespace {

using test::Bytes;

TEST(Checks, XorCheckCoversAllButTheLastByte) {
    struct Case {
        Bytes buffer;
        std::uint8_t check;
    } cases[] = {
        {{}, 0}, {{0x77}, 0}, {{0x12, 0x00}, 0x12}, {{0x01, 0x02, 0x04, 0xFF}, 0x07}, {{0x54, 0x06, 0x18, 0x00}, 0x4A},
    };
    for (const auto& c : cases) EXPECT_EQ(XorCheck(c.buffer.data(), c.buffer.size()), c.check);
}

TEST(Checks, SumCheckPairRunsTwoSumsModulo255) {
    struct Case {
        Bytes data;
        std::uint8_t first, second;
    } cases[] = {
        {{}, 0xFF, 0x00},
        {{0x01}, static_cast<std::uint8_t>(2 ^ 0xFF), 0x01},
        {{0x01, 0x02}, static_cast<std::uint8_t>((3 + 4) ^ 0xFF), 0x04},
        // 0xFF is 0 modulo 255 and adds nothing to the first sum.
        {{0xFF, 0xFF}, 0xFF, 0x00},
        {{0xFE, 0xFE},
         static_cast<std::uint8_t>(((0xFD + 0xFE + 0xFD) % 255) ^ 0xFF),
         static_cast<std::uint8_t>((0xFE + 0xFD) % 255)},
    };
    for (const auto& c : cases) {
        const auto pair = SumCheckPair(c.data.data(), c.data.size());
        EXPECT_EQ(pair[0], c.first);
        EXPECT_EQ(pair[1], c.second);
    }
}

TEST(Checks, BigEndianRoundTrip) {
    std::uint8_t bytes[4];
    PutBigEndian32(bytes, 0x12345678);
    EXPECT_EQ(Bytes(bytes, bytes + 4), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(GetBigEndian32(bytes), 0x12345678u);
    PutBigEndian16(bytes, 0x5AA5);
    EXPECT_EQ(bytes[0], 0x5A);
    EXPECT_EQ(bytes[1], 0xA5);
}

TEST(Answers, TableReadsBothWays) {
    const std::pair<Answer, std::uint8_t> expected[] = {
        {Answer::Ack, 0x06},          {Answer::Nak, 0x15},      {Answer::Error, 0x45},       {Answer::Corrupt, 0x18},
        {Answer::Reserved, 0xE0},     {Answer::StepDone, 0xEF}, {Answer::Accepted, 0xD4},    {Answer::DataStep, 0xAA},
        {Answer::StillWorking, 0xD8}, {Answer::Refused, 0x19},  {Answer::Unavailable, 0xDD}, {Answer::Complete, 0x55},
        {Answer::Message, 0x4D},
    };
    int known = 0;
    for (int byte = 0; byte < 256; ++byte)
        if (AnswerOf(static_cast<std::uint8_t>(byte))) ++known;
    EXPECT_EQ(known, 13);
    for (const auto& [answer, wire] : expected) {
        EXPECT_EQ(WireByteOf(answer), wire);
        EXPECT_EQ(AnswerOf(wire), answer);
    }
    EXPECT_FALSE(AnswerOf(0x07));
    EXPECT_FALSE(WireByteOf(static_cast<Answer>(13)));
}

TEST(RemoteCommands, NamesAndCodesReadBothWays) {
    static_assert(NamedCommand("GET_FWCKSUM") == 0x33 && NamedCommand("RESET_FWARE") == 0xF1);
    EXPECT_EQ(CommandCode("INIT"), 0x20);
    EXPECT_EQ(CommandCode("PORT_RATE"), 0x51);
    EXPECT_EQ(CommandCode("RESET_FWARE"), 0xF1);
    EXPECT_EQ(CommandCode("init"), -1);
    EXPECT_EQ(CommandCode("INIT "), -1);
    EXPECT_EQ(CommandCode(""), -1);
    for (const auto& row : kCommandTable) EXPECT_EQ(CommandCode(CommandName(row.code)), row.code);
    EXPECT_TRUE(CommandName(kCommandJobDone).empty());
}

// Each step shifts the hash left by four bits and adds the character: "ab" is 0x610 + 0x62 =
// 0x672. For 0xE9, taken as -23, the sum is 0xFFFFFFE9; its top nibble is folded in as 0xF0 and
// then cleared, which leaves 0x0FFFFF19. An unsigned character would give 0xE9 instead.
TEST(RemoteCommands, ElfHash) {
    struct Case {
        const char* name;
        std::uint32_t hash;
    } cases[] = {
        {"", 0},
        {"a", 0x61},
        {"ab", 0x672},
        {"printf", 0x077905A6},
        {"exit", 0x0006CF04},
        // Long names fold the top nibble back in.
        {"abcdefghijklmnop", 0x0BB9A310},
        // Characters above 0x7F count as negative.
        {"\xE9", 0x0FFFFF19},
    };
    for (const auto& c : cases) EXPECT_EQ(ElfHash(c.name), c.hash) << c.name;
}

TEST(RemoteCommands, Layouts) {
    std::uint8_t buffer[256];
    struct Case {
        std::unique_ptr<cvRemoteCommand> command;
        Bytes bytes;
    };
    Case cases[3];
    cases[0] = {std::make_unique<cvCodeCommand>(0xF0), {0xEE, 0xF0}};
    cases[1] = {std::make_unique<cvCodeCommand>(0x51, test::BigEndian32(921600)), {0xEE, 0x51, 0x00, 0x0E, 0x10, 0x00}};
    cases[2] = {std::make_unique<cvPluginCall>("a", "ab", Bytes{0x01, 0x02}),
                {0xEE, 0, 0, 0, 0, 0, 0, 0x61, 0, 0, 0x06, 0x72, 0x01, 0x02}};
    for (const auto& c : cases) {
        const std::size_t n = c.command->serialise(buffer, sizeof buffer);
        EXPECT_EQ(Bytes(buffer, buffer + n), c.bytes);
    }
    EXPECT_THROW(cvCodeCommand(0x20, Bytes(10)).serialise(buffer, 11), cvArgumentException);
    EXPECT_EQ(cvPluginCall("p", "f").serialise(buffer, 12), 12u);
    EXPECT_THROW(cvPluginCall("p", "f").serialise(buffer, 11), cvArgumentException);
}

TEST(TargetErrors, NumbersRaiseTheirCodes) {
    const std::pair<std::uint32_t, ErrorCode> cases[] = {
        {1, 162}, {2, 190}, {3, 163},  {4, 164},  {5, 191}, {6, 192},          {7, 193},
        {8, 131}, {9, 172}, {10, 160}, {11, 161}, {0, 161}, {0xFFFFFFFF, 161},
    };
    for (const auto& [number, code] : cases) {
        try {
            RaiseTargetError(number);
            ADD_FAILURE() << number;
        } catch (const cvBaseException& e) {
            EXPECT_EQ(e.code(), code) << number;
        }
    }
}

TEST(Media, NamesAndExtensions) {
    const std::pair<std::uint32_t, std::string_view> names[] = {
        {0, "n/a"},
        {1, "kite12"},
        {2, "kite13"},
        {0x100, "wren2"},
        {0x1000001, "GPS"},
        {0x1000002, "NAND flash"},
        {0x1000003, "EMBRIO"},
        {3, "unknown"},
        {0xFFFFFFFF, "unknown"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(MediumName(id), name) << id;
    EXPECT_FALSE(IsExtensionMedium(0xFFFFFF));
    EXPECT_TRUE(IsExtensionMedium(0x1000000));
    EXPECT_TRUE(IsExtensionMedium(0xFFFFFFFE));
    EXPECT_FALSE(IsExtensionMedium(0xFFFFFFFF));
}

Bytes PluginFile(std::uint8_t headerLength, const std::string& name) {
    // The explicit length of 20 is needed because the literal contains NULs, at the first of which
    // a plain conversion would stop. Value and identifier are stored low byte first, and the name
    // begins at offset 20.
    std::string file("PLUG\0\0\0\0\x78\x56\x34\x12\0\0\0\0\x04\x03\x02\x01", 20);
    file[4] = static_cast<char>(headerLength);
    file += name;
    return Bytes(file.begin(), file.end());
}

TEST(PluginHeader, ReadsValueIdentifierAndName) {
    // A header length of 32 is the 20 fixed bytes plus 12 for the name, whose NUL padding must not
    // show up in the result.
    Bytes file = PluginFile(32, std::string("flashlib\0\0\0\0", 12));
    file.insert(file.end(), {0xDE, 0xAD});  // the plugin's code
    const PluginHeader header = ReadPluginHeader(file.data(), file.size());
    EXPECT_EQ(header.value, 0x12345678u);
    EXPECT_EQ(header.identifier, 0x01020304u);
    EXPECT_EQ(header.name, "flashlib");
    // A name without its NUL ends with the header or with the data.
    EXPECT_EQ(ReadPluginHeader(PluginFile(22, "abcd").data(), 24).name, "ab");
    // The header claims 40 bytes but the data ends at 23, so the name is the three bytes from
    // offset 20. In the case before, a header of 22 bytes leaves room for only two of the four
    // letters.
    EXPECT_EQ(ReadPluginHeader(PluginFile(40, "abc").data(), 23).name, "abc");
}

TEST(PluginHeader, RefusesWhatIsNoPlugin) {
    Bytes wrongMagic = PluginFile(24, "name");
    wrongMagic[0] = 'X';
    const Bytes cases[] = {wrongMagic, PluginFile(20, "name"), PluginFile(0, "name"), PluginFile(24, "")};
    for (const auto& file : cases) EXPECT_THROW(ReadPluginHeader(file.data(), file.size()), cvLibraryInitException);
}

}  // namespace
}  // namespace ostrel
