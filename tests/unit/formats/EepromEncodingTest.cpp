#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/Exceptions.h"
#include "formats/eeprom/cvEepromParameterSink.h"
#include "formats/eeprom/EepromParameterTable.h"
#include "formats/eeprom/EepromTableEncoder.h"
#include "tests/unit/formats/RecordingSink.h"

namespace ostrel {
namespace {

using Type = EepromValueType;

// The identifier has four different bytes, so a wrong byte order in the program argument would
// show. Committing does nothing, which lets a test fill a parameter and read its data without a
// sink.
class PlainParameter : public cvEepromParameter {
public:
    explicit PlainParameter(std::int32_t size = 0) : cvEepromParameter("P", 0x12345678, size) {}
    void commit() override {}
};

// The data in hex, or the failure text.
template <typename Fill>
std::string Encode(Fill fill, std::int32_t size = 0) {
    PlainParameter parameter(size);
    try {
        fill(parameter);
    } catch (const cvEepromException& error) {
        // This check is not fatal, so a wrong code is reported and the message is still returned
        // for the caller's comparison.
        EXPECT_EQ(error.code(), 72);
        return error.message();
    }
    // The description begins with "0x12345678", ten characters, so what is left is the data alone,
    // with a space before each byte. A parameter without data gives an empty string, as cutting
    // exactly at the end is allowed.
    return test::DescribeParameter(parameter).substr(10);
}

struct ValueCase {
    Type type;
    std::int32_t value;
    const char* result;
};

class EepromValueEncoding : public testing::TestWithParam<ValueCase> {};

TEST_P(EepromValueEncoding, ChecksTheRangeAndWritesLittleEndian) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(Encode([&](cvEepromParameter& p) { p.appendValue(c.value, c.type); }), c.result);
}

// googletest finds this overload through the namespace of its argument. Without it a failing case
// would be printed as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << "type " << static_cast<int>(c.type) << " value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Types, EepromValueEncoding,
    testing::Values(ValueCase{Type::U8, 0, " 00"}, ValueCase{Type::U8, 255, " FF"},
                    ValueCase{Type::U8, 256, "unsigned char value overflow"},
                    ValueCase{Type::U8, -1, "expecting unsigned value"}, ValueCase{Type::S8, -128, " 80"},
                    ValueCase{Type::S8, 127, " 7F"}, ValueCase{Type::S8, 128, "s8 value overflow"},
                    ValueCase{Type::S8, -129, "s8 value overflow"}, ValueCase{Type::U16, 65535, " FF FF"},
                    ValueCase{Type::U16, 513, " 01 02"}, ValueCase{Type::U16, 65536, "u16 value overflow"},
                    ValueCase{Type::U16, -1, "expecting unsigned value"}, ValueCase{Type::S16, -32768, " 00 80"},
                    ValueCase{Type::S16, 32767, " FF 7F"}, ValueCase{Type::S16, 32768, "s16 value overflow"},
                    ValueCase{Type::S16, -32769, "s16 value overflow"}, ValueCase{Type::U32, -1, " FF FF FF FF"},
                    ValueCase{Type::U32, 0x12345678, " 78 56 34 12"},
                    ValueCase{Type::S32, -2147483647 - 1, " 00 00 00 80"},
                    ValueCase{Type::Ascii, 1, "unknown type for P"}));

struct TextCase {
    std::int32_t size;
    const char* text;
    // An owning string, unlike the result in ValueCase, because Zeros returns a temporary whose
    // characters would be gone by the time the test runs.
    std::string result;
};

// Uses the same three characters per byte as DescribeParameter, so the result can be compared
// directly.
std::string Zeros(int count) {
    std::string hex;
    for (int i = 0; i < count; ++i) hex += " 00";
    return hex;
}

class EepromTextEncoding : public testing::TestWithParam<TextCase> {};

TEST_P(EepromTextEncoding, TrimsSpacesAndFillsTheSize) {
    const TextCase& c = GetParam();
    EXPECT_EQ(Encode([&](cvEepromParameter& p) { p.appendText(c.text); }, c.size), c.result);
}

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << "size " << c.size << " " << testing::PrintToString(c.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, EepromTextEncoding,
                         testing::Values(TextCase{8, "Hello  ", " 48 65 6C 6C 6F 00 00 00"},
                                         TextCase{3, "Hello", " 48 65 6C"}, TextCase{2, "Hi", " 48 69"},
                                         TextCase{3, "a\t ", " 61 09 00"}, TextCase{4, "   ", " 20 20 20 00"},
                                         TextCase{0, "abc", ""}, TextCase{-5, "abc", ""}, TextCase{255, "", Zeros(255)},
                                         TextCase{256, "a", "text too long for P: the size is at most 255 bytes"}));

struct TableCase {
    const char* name;
    std::vector<std::int32_t> values;
    const char* result;
};

class EepromTableEncoding : public testing::TestWithParam<TableCase> {};

TEST_P(EepromTableEncoding, EncodesTheValuesAsTheRowSays) {
    const TableCase& c = GetParam();
    test::RecordingSink sink;
    cvEepromSinkFactory factory(sink);
    std::string result;
    try {
        // The parameter reaches the sink only through its commit, which adds one line. A
        // cvEepromException from either step takes the place of that line as the result.
        factory.createFromTable(c.name, c.values)->commit();
        // If nothing was programmed, at() throws and the test fails instead of reading past the
        // end.
        result = sink.lines.at(0);
    } catch (const cvEepromException& error) {
        result = error.message();
    }
    EXPECT_EQ(result, c.result);
}

// Builds words - 1 groups of the numbers 1 to 5 and then the given last group, which may be too
// short, too long or out of range. With 9 words and four last numbers that is 8 * 5 + 4 = 44, one
// short of a full row.
std::vector<std::int32_t> Ramp(int words, std::vector<std::int32_t> last) {
    std::vector<std::int32_t> values;
    for (int i = 0; i + 1 < words; ++i) values.insert(values.end(), {1, 2, 3, 4, 5});
    values.insert(values.end(), last.begin(), last.end());
    return values;
}

void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name << " -> " << c.result; }

INSTANTIATE_TEST_SUITE_P(
    Rows, EepromTableEncoding,
    testing::Values(
        TableCase{"AntennaGain", {7}, "0x00000011 07"}, TableCase{"AntennaGain", {300}, "unsigned char value overflow"},
        TableCase{"AntennaGain", {-1}, "expecting unsigned value"},
        TableCase{"AntennaGain", {7, 8}, "too much data for AntennaGain"},
        TableCase{"Antennagain", {7}, "unknown parameter Antennagain"},
        TableCase{"ThinDacValue", {513}, "0x00000056 01 02"},
        TableCase{"RtkMbxState", {1, 0x01020304}, "0x000000BC 01 00 00 00 04 03 02 01"},
        TableCase{"ProdNumber",
                  {2024, 258, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                  "0x00000130 E8 07 02 01 01 02 03 04 05 06 07 08 09 0A 0B 0C"},
        TableCase{"ProdNumber", {2024, 258, 1}, "not enough data for ProdNumber"},
        TableCase{"Imei", {1, 2, 3, 4, 5, 6, 7, 8}, "not enough data for Imei"},
        TableCase{"VersHard", {1, 2, 3, 4}, "deprecated parameter, please convert to new format"},
        TableCase{"EchoCanDelay", {1}, "unknown parameter EchoCanDelay"},
        TableCase{"NewEParamPwRamp", Ramp(9, {16, 2, 3, 4, 5}), "invalid bit field value for NewEParamPwRamp"},
        TableCase{"NewEParamPwRamp", Ramp(9, {1, 2, 3, 4096, 0}), "invalid bit field value for NewEParamPwRamp"},
        TableCase{"NewEParamPwRamp", Ramp(9, {1, 2, 3, 4, 256}), "invalid bit field value for NewEParamPwRamp"},
        TableCase{"NewEParamPwRamp", Ramp(9, {1, 2, 3, 4}), "not enough data for NewEParamPwRamp"},
        TableCase{"NewEParamPwRamp", Ramp(9, {1, 2, 3, 4, 5, 6}), "too much data for NewEParamPwRamp"}));

// How many numbers a row takes.
std::size_t ValueCount(const EepromTableRow& row) {
    const EepromElement& first = row.elements.front();
    // An array row takes its length from its first element alone; groups and later elements are
    // not looked at.
    if (first.kind == EepromElementKind::Array) return first.count;
    std::size_t count = 0;
    for (const EepromElement& element : row.elements) {
        // A bit field element takes one number per packed field, and its label has one colon for
        // each. A label with three colons therefore adds 3, where a plain element adds 1.
        count += element.kind == EepromElementKind::BitField
                     ? static_cast<std::size_t>(std::count(element.label.begin(), element.label.end(), ':'))
                     : 1;
    }
    // The elements describe a single group, so two plain elements in a row of nine groups need 18
    // numbers.
    return count * row.groups;
}

// Every row encodes a list of zeros of its length into its declared size,
// except the rows whose declared size the module's layout itself contradicts.
TEST(EepromParameterTable, EveryRowEncodesItsDeclaredSize) {
    const std::map<std::string_view, std::size_t> sizeDiffers = {{"MissedIndex", 10}, {"CugIndex", 20}};
    // Adding or removing a row fails here until the count is changed too.
    EXPECT_EQ(EepromParameterTable().size(), 117u);
    for (const EepromTableRow& row : EepromParameterTable()) {
        SCOPED_TRACE(std::string(row.name));
        // Compares addresses, not contents. If two rows had the same name, the lookup could not
        // return both and one of them would fail.
        EXPECT_EQ(FindEepromTableRow(row.name), &row);
        EXPECT_EQ(row.tableId & 0xF000, 0x2000);
        PlainParameter parameter;
        // Zero lies within the range of the signed, unsigned and bit field types, so range checks
        // stay out of the way and only the layout decides the size.
        const std::vector<std::int32_t> zeros(ValueCount(row), 0);
        // Rows that begin with this format are refused even with the right count of numbers, so
        // they have no encoded size to compare.
        if (row.elements.front().format == "%c") {
            EXPECT_THROW(EncodeTableValues(row, zeros, parameter), cvEepromException);
            continue;
        }
        EncodeTableValues(row, zeros, parameter);
        const auto it = sizeDiffers.find(row.name);
        EXPECT_EQ(parameter.data().size(), it == sizeDiffers.end() ? row.declaredSize : it->second);
    }
}

// The identifier is written high byte first, the opposite of the order appendValue uses for
// numbers.
TEST(EepromProgramArgument, IsTheIdentifierMostSignificantFirstThenTheData) {
    PlainParameter parameter;
    parameter.appendValue(0xAB, Type::U8);
    EXPECT_EQ(EepromProgramArgument(parameter), (std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78, 0xAB}));
}

}  // namespace
}  // namespace ostrel
