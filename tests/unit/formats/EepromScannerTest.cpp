#include <gtest/gtest.h>

#include <string>

#include "core/Exceptions.h"
#include "formats/eeprom/cvEepromScanner.h"

namespace ostrel {
namespace {

// The tokens of a text, one word each, and a failure as "!<text>@<line>".
std::string Scan(std::string_view text) {
    cvEepromScanner scanner;
    scanner.reset(text);
    std::string out;
    const auto add = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    try {
        for (EepromToken t = scanner.next(); t.kind != EepromTokenKind::End; t = scanner.next()) {
            switch (t.kind) {
                case EepromTokenKind::Param: add("P(" + std::string(t.text) + ")"); break;
                case EepromTokenKind::Number: add(std::to_string(t.number)); break;
                case EepromTokenKind::Type: add("T" + std::to_string(static_cast<int>(t.type))); break;
                case EepromTokenKind::Ascii: add("ASCII"); break;
                case EepromTokenKind::LineEnd: add("EOL"); break;
                case EepromTokenKind::String: add("S(" + std::string(t.text) + ")"); break;
                case EepromTokenKind::Text: add("X(" + std::string(t.text) + ")"); break;
                case EepromTokenKind::End: break;
            }
        }
    } catch (const cvEepromException& error) {
        add("!" + error.message() + "@" + std::to_string(scanner.lineCount()));
    }
    return out;
}

struct ScanCase {
    const char* text;
    const char* tokens;
};

class EepromScannerCases : public testing::TestWithParam<ScanCase> {};

TEST_P(EepromScannerCases, YieldsTheTokens) { EXPECT_EQ(Scan(GetParam().text), GetParam().tokens) << GetParam().text; }

void PrintTo(const ScanCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

INSTANTIATE_TEST_SUITE_P(
    Tokens, EepromScannerCases,
    testing::Values(
        ScanCase{"WBattLev3\n5", "P(BattLev3) EOL 5"}, ScanCase{"W_a1\nW", "P(_a1) EOL !Invalid character@1"},
        ScanCase{"0x10 0xfF 0xFFFFFFFF 0x80000000 0x000000001", "16 255 -1 -2147483648 1"},
        ScanCase{"0X10", "0 !Invalid character@0"}, ScanCase{"-0x10", "0 !Invalid character@0"},
        ScanCase{"0x100000000", "!Syntax error: bad hex number@0"},
        ScanCase{"2147483647 -2147483648 -7", "2147483647 -2147483648 -7"},
        ScanCase{"\n2147483648", "!Syntax error: bad decimal number@1"}, ScanCase{"%p8 %p16 %p32", "255 65535 -1"},
        ScanCase{"%u8 %s8 %u16 %s16 %u32 %s32\n%ascii", "T0 T1 T2 T3 T4 T5 EOL ASCII"},
        ScanCase{"%u8 %ascii", "T0 S( %ascii)"}, ScanCase{"%u64", "!Invalid character@0"},
        // A text before "%ascii" is one string, whatever it holds.
        ScanCase{"12 %ascii", "S(12 %ascii)"}, ScanCase{"  a // b %ascii\n", "S(  a // b %ascii) EOL"},
        ScanCase{"Wname x %ascii", "S(Wname x %ascii)"},
        // Comments and skipped lines.
        ScanCase{"1 2 // c %u8\n3", "1 2 EOL 3"}, ScanCase{"\n  \n// only a comment\r\n\t\n5", "5"},
        ScanCase{"5\r\n\r\n\n6", "5 EOL 6"}, ScanCase{"5\x1A", "5"},
        // Free text after numbers stops at '%', which must then start a token.
        ScanCase{"12 comment text\n", "12 X( comment text) EOL"}, ScanCase{"12 %u8 // comment", "12 T0"},
        ScanCase{"12 %u8 comment", "12 T0 X( comment)"}, ScanCase{"5 a%b", "5 X( a) !Invalid character@0"},
        ScanCase{"5 -3  x", "5 -3 X(  x)"},
        // The line counter counts line feeds, skipped ones included.
        ScanCase{"\n\n// c\n$", "!Invalid character@3"}, ScanCase{"1\r2\r$", "1 EOL 2 EOL !Invalid character@0"}));

TEST(EepromScanner, ResetStartsTheLineCountAgain) {
    cvEepromScanner scanner;
    scanner.reset("\n\n5");
    EXPECT_EQ(scanner.next().number, 5);
    // Both line feeds were skipped without yielding a token, yet they are counted. Had reset kept
    // the counter, the last check would read 2 as well.
    EXPECT_EQ(scanner.lineCount(), 2);
    scanner.reset("7");
    EXPECT_EQ(scanner.next().number, 7);
    EXPECT_EQ(scanner.lineCount(), 0);
}

}  // namespace
}  // namespace ostrel
