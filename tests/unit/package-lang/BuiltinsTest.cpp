#include <gtest/gtest.h>

#include "PackageRun.h"
#include "core/Diagnostics.h"
#include "package/interp/BuiltinFunctions.h"
#include "tests/support/TempDir.h"

namespace ostrel {
namespace {

using test::PackageRun;

// The doubled backslashes leave escapes for the package language to decode, so two holds two bytes
// of value 1, not digits. The variable name holds "n", which lets isDefined be tested with a name
// taken from a variable.
const char* const kPrelude =
    "integer n = 12; string s = \"abc\"; string name = \"n\"; string two = \"\\1\\1\"; string one = \"\\1\";"
    "string five = \"\\1\\1\\1\\1\\1\";";

TEST(Builtins, TableHasTheFunctionsInOrder) {
    const auto table = BuiltinTable();
    // Stops here on a wrong count, because the next lines index into the table.
    ASSERT_EQ(table.size(), 27u);
    EXPECT_EQ(table.front().name, "isInteger");
    EXPECT_EQ(table[10].name, "trace");
    EXPECT_EQ(table.back().name, "setupPreprgImage");
    // Function names are case-sensitive: isInteger exists, isinteger does not.
    EXPECT_EQ(FindBuiltin("isinteger"), nullptr);
}

TEST(Builtins, GiveTheirDocumentedResults) {
    struct Case {
        const char* expression;
        const char* result;
    };
    // bitExtract treats the string as little-endian with bits from 0: "\1\2" is 0x0201, and 8 bits
    // from bit 4 give 0x20, or 32. extractVectorField reads hexadecimal text with bits from 1: in
    // "123456789", 6 bits from bit 29 give 0x12, or 18. A start of -1 shifts the other way: 0xFF
    // moved left by 2 has C, or 12, in its low four bits. Too many arguments give the same text as
    // too few.
    const Case cases[] = {
        {"isInteger(5)", "1"},
        {"isInteger(\"5\")", "0"},
        {"isInteger(n)", "1"},
        {"isInteger(s)", "0"},
        {"isString(n)", "0"},
        {"isString(s)", "1"},
        {"isString(\"x\")", "1"},
        {"isStr1InStr2(\"\", \"abc\")", "1"},
        {"isStr1InStr2(\"AB\", \"xaby\")", "0"},
        {"isStr1InStr2CI(\"AB\", \"xaby\")", "1"},
        {"isStr1InStr2(\"bc\", s)", "1"},
        {"areSame(\"a\", \"a \")", "0"},
        {"areSame(\"12\", 12)", "1"},
        {"areSameCI(\"aB\", \"Ab\")", "1"},
        // Escapes: decimal without a leading 0, octal with it.
        {"bitExtract(\"\\65\", 0, 8)", "65"},
        {"bitExtract(\"\\0101\", 0, 8)", "65"},
        {"bitExtract(\"\\1\\2\", 8, 4)", "2"},
        {"bitExtract(\"\\1\\2\", 16, 1)", "0"},
        {"bitExtract(\"\\1\\2\", 4, 8)", "32"},
        {"bitExtract(\"\\1\\2\", 0, 99)", "513"},
        {"bitExtract(\"\\1\\2\", -1, 8)", "0"},
        {"bitExtract(\"\\1\\2\", 0, 0)", "0"},
        {"bitTest(\"\\2\", 1, 1)", "1"},
        {"bitTest(\"\\2\", 0, 1)", "0"},
        {"bitTest(\"\\2\", 0, 3)", "1"},
        {"strlen(123)", "3"},
        {"strlen(s)", "3"},
        {"strlen(\"\")", "0"},
        {"isDefined(\"n\")", "1"},
        {"isDefined(name)", "1"},
        {"isDefined(\"missing\")", "0"},
        {"isGui()", "0"},
        {"extractVectorField(\"1F\", 1, 4)", "15"},
        {"extractVectorField(\"1F\", 5, 4)", "1"},
        {"extractVectorField(\"0001FFFF\", 17, 1)", "1"},
        {"extractVectorField(\"123456789\", 29, 6)", "18"},
        {"extractVectorField(\"ff\", 7, 8)", "3"},
        {"extractVectorField(\"ff\", -1, 4)", "12"},
        {"extractVectorField(\"FFFFFFFFF\", 1, 32)", "-1"},
        // Argument rules.
        {"isGui(1)", "error 151: Not enough arguments"},
        {"strlen(1, 2)", "error 151: Not enough arguments"},
        {"bitSet(two, 1)", "error 151: Not enough arguments"},
        {"concatenate(s)", "error 151: Not enough arguments"},
        {"promptChoice(\"p\", s)", "error 151: Not enough arguments"},
        {"bitSet(\"x\", 1, 1)", "error 151: Bad parameter type"},
        {"bitClear(3, 1, 1)", "error 151: Bad parameter type"},
        {"promptString(5, s)", "error 151: Bad parameter type"},
        {"promptString(\"p\", n)", "error 151: Bad parameter type"},
        {"promptString(\"p\", \"s\")", "error 151: Bad parameter type"},
        {"promptInteger(n)", "error 151: Bad parameter type"},
        {"concatenate(\"s\", \"x\")", "error 151: Bad parameter type"},
        {"strlen(n)", "error 151: n type mismatch"},
        {"bitSet(n, 0, 1)", "error 151: n type mismatch"},
        {"extractVectorField(\"\", 1, 4)", "error 151: Bad parameter type (empty string)"},
        {"extractVectorField(\"1F\", 1, 33)", "error 151: Vector fields size cannot exceed 32"},
        {"extractVectorField(\"1G\", 1, 4)", "error 151: Bad parameter type (not a proper vector)"},
    };
    for (const Case& c : cases) {
        // A new run for each case keeps changed variables and earlier errors out of the next one.
        PackageRun run;
        EXPECT_EQ(run.evaluate(kPrelude, c.expression), c.result) << c.expression;
    }
}

TEST(Builtins, IsGuiReadsTheGuiModeVariable) {
    PackageRun run;
    // Declared before evaluating, because the function only reports this variable's value.
    run.set.declareInteger("BOOL_GUI_MODE", 1);
    EXPECT_EQ(run.evaluate("", "isGui()"), "1");
}

TEST(Builtins, BitFunctionsChangeTheVariableInPlace) {
    PackageRun run;
    ASSERT_EQ(run.run(std::string(kPrelude) + "call bitSet(two, 9, 1); call bitSet(one, 9, 1);"
                                              "string cleared = \"\\255\"; call bitClear(cleared, 1, 3);"
                                              "call bitSet(five, 0, -1); call bitClear(s, -3, 1);"),
              "");
    EXPECT_EQ(run.set.getString("two"), std::string("\x01\x03"));
    EXPECT_EQ(run.set.getString("one"), std::string("\x01"));  // the string never grows
    EXPECT_EQ(run.set.getString("cleared"), std::string("\xF9"));
    EXPECT_EQ(run.set.getString("five"), std::string(5, '\xFF'));  // the sign fills the fifth byte
    EXPECT_EQ(run.set.getString("s"), "abc");
}

TEST(Builtins, ConcatenateMayReadItsOutputVariable) {
    PackageRun run;
    // The result is "ab", "x" and "5" joined. Clearing the output before reading the arguments
    // would give only "x5".
    ASSERT_EQ(run.run("string s = \"ab\"; call concatenate(s, s, \"x\", 5);"), "");
    EXPECT_EQ(run.set.getString("s"), "abx5");
}

TEST(Builtins, TextOutputsConcatenateTheirArguments) {
    PackageRun run;
    std::vector<std::string> debug;
    const DiagnosticSink previous = SetDiagnosticSink([&](std::string_view line) { debug.emplace_back(line); });
    const std::string failure = run.run(
        "integer n = 7; string s = \"s\";"
        "call trace(\"n=\", n, \" s=\", s, 1);"
        "call statusDisplay(\"status \", n);"
        "call runtimeMessage(s, \"!\");"
        "call milliSleep(25);");
    SetDiagnosticSink(previous);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(debug, std::vector<std::string>{"n=7 s=s1"});
    EXPECT_EQ(run.host.log,
              (std::vector<std::string>{"exec-str HWDETECT", "status status 7", "message s!", "sleep 25"}));
}

TEST(Builtins, PromptsAskWithTheirTitlesAndStoreTheAnswers) {
    PackageRun run;
    run.prompts.answers = {"0x10", "010", "yes", "no", "typed", "second"};
    ASSERT_EQ(run.run("integer hex = promptInteger(\"Count?\");"
                      "integer oct = promptInteger(\"Again?\");"
                      "integer yes = promptBoolean(\"Go?\");"
                      "integer no = promptBoolean(\"Stop?\");"
                      "string text = \"initial\";"
                      "call promptString(\"Name?\", text);"
                      "string picked = \"\";"
                      "call promptChoice(\"Pick\", picked, \"first\", \"second\", 3);"),
              "");
    EXPECT_EQ(run.set.getInteger("hex"), 16);
    EXPECT_EQ(run.set.getInteger("oct"), 8);
    EXPECT_EQ(run.set.getInteger("yes"), 1);
    EXPECT_EQ(run.set.getInteger("no"), 0);
    EXPECT_EQ(run.set.getString("text"), "typed");
    EXPECT_EQ(run.set.getString("picked"), "second");
    EXPECT_EQ(
        run.prompts.questions,
        (std::vector<std::string>{"Integer value input|Count?", "Integer value input|Again?", "Boolean value input|Go?",
                                  "Boolean value input|Stop?", "String value input|Name?|initial",
                                  "String value selection|Pick|first|second|3"}));
}

TEST(Builtins, AbortInAPromptStopsTheJobAtItsLine) {
    // No answers are supplied, so the prompt has nothing to return and acts as an abort.
    PackageRun run;
    run.set.declareInteger("ERROR_LINE", 0);
    EXPECT_EQ(run.run("integer a = 1;\nif (1 || promptBoolean(\"go?\")) a = 2;"), "error 1");
    EXPECT_EQ(run.prompts.questions.size(), 1u);  // asked although the left side is true
    EXPECT_EQ(run.set.getInteger("ERROR_LINE"), 4);
    // The error leaves the statement before its assignment, so the value from the first line
    // remains.
    EXPECT_EQ(run.set.getInteger("a"), 1);
}

TEST(Builtins, NumberAnswersConvertWithAutomaticBase) {
    EXPECT_EQ(NumberTextToInteger("0x10"), 16);
    EXPECT_EQ(NumberTextToInteger("010"), 8);
    EXPECT_EQ(NumberTextToInteger(" 42abc"), 42);
    // The leading zero selects octal, where 9 is no digit, so conversion stops after the 0.
    EXPECT_EQ(NumberTextToInteger("09"), 0);
    EXPECT_EQ(NumberTextToInteger("0x"), 0);
    EXPECT_EQ(NumberTextToInteger(""), 0);
    EXPECT_EQ(NumberTextToInteger("-1"), -1);
    EXPECT_EQ(NumberTextToInteger("0xFFFFFFFF"), -1);
    // Too large a number saturates at all one bits, which read as signed are -1; cutting it to 32
    // bits would give 1215752191 instead.
    EXPECT_EQ(NumberTextToInteger("99999999999"), -1);
    EXPECT_EQ(DecimalTextToInteger("  -12x"), -12);
    EXPECT_EQ(DecimalTextToInteger("abc"), 0);
    // The decimal version saturates at the largest signed value, so the two functions differ on
    // the same text.
    EXPECT_EQ(DecimalTextToInteger("99999999999"), 2147483647);
}

TEST(Builtins, DownloadOtherFilesReadsFromTheWorkingDirectory) {
    PackageRun run;
    run.set.declareString("STR_OTHER_FILES", "");
    // An empty list counts as success and starts no download; the log holds only the detection
    // call.
    ASSERT_EQ(run.evaluate("", "downloadOtherFiles()"), "1");
    EXPECT_EQ(run.host.log, std::vector<std::string>{"exec-str HWDETECT"});

    PackageRun listed;
    listed.set.declareString("STR_OTHER_FILES", "a.bin;b.cus;");
    std::vector<std::string> debug;
    const DiagnosticSink previous = SetDiagnosticSink([&](std::string_view line) { debug.emplace_back(line); });
    EXPECT_EQ(listed.run("call downloadOtherFiles(); file: \"c.bin\";"), "");
    SetDiagnosticSink(previous);
    // The listed files come first, in order, followed by an entry with an empty name, and only
    // then the script's ordinary file.
    EXPECT_EQ(listed.host.log, (std::vector<std::string>{"exec-str HWDETECT", "other file a.bin", "other file b.cus",
                                                         "other file ", "file c.bin"}));
    EXPECT_EQ(debug.front(), "Downloading extra file 'a.bin'");

    PackageRun failing;
    failing.set.declareString("STR_OTHER_FILES", "fail.bin");
    EXPECT_EQ(failing.run("call downloadOtherFiles();"), "error 193");
    // The flag must be cleared on failure as well, or later files would still be treated as extra
    // ones.
    EXPECT_FALSE(failing.host.downloadingOtherFiles);
}

TEST(Builtins, IsFirmwareInstalledComparesTheTargetsCheckValue) {
    BinaryHeaderInfo header;
    header.opened = header.hasHeader = true;
    header.version = 259;
    header.startAddress = 0x00010000;
    header.size = 1000;
    header.checkValue = 0xCAFE0001;

    PackageRun run;
    run.host.headers["fw.bin"] = header;
    header.options = 1;  // no 32-byte extension
    run.host.headers["plain.bin"] = header;
    header.version = 258;
    run.host.headers["old.bin"] = header;
    run.host.integerAnswers = {static_cast<std::int32_t>(0xCAFE0001), 5};
    ASSERT_EQ(run.run("integer a = isFirmwareInstalled(\"fw.bin\");"
                      "integer b = isFirmwareInstalled(\"plain.bin\");"
                      "integer c = isFirmwareInstalled(\"old.bin\");"
                      "integer d = isFirmwareInstalled(\"missing.bin\");"),
              "");
    EXPECT_EQ(run.set.getInteger("a"), 1);
    EXPECT_EQ(run.set.getInteger("b"), 0);
    EXPECT_EQ(run.set.getInteger("c"), 0);
    EXPECT_EQ(run.set.getInteger("d"), 0);
    EXPECT_EQ(run.host.log,
              (std::vector<std::string>{"exec-str HWDETECT", "exec-int GET_FWCKSUM [00 01 00 00 00 00 04 08]",
                                        "exec-int GET_FWCKSUM [00 01 00 00 00 00 03 E8]"}));
}

TEST(Builtins, SetupPreprgImageWritesWhatTheImagerSends) {
    test::TempDir dir("preprg");
    PackageRun run;
    run.host.imageData = {1, 2, 3, 4, 5};
    const std::string output = dir.file("image.bin");
    ASSERT_EQ(run.run("call setupPreprgImage(\"" + output + "\", \"imager.plg\");"), "");
    EXPECT_EQ(test::TempDir::read(output), std::string("\x01\x02\x03\x04\x05", 5));
    EXPECT_EQ(run.host.log, (std::vector<std::string>{
                                "exec-str HWDETECT", "exec imager/image_init 'Initiating image'", "file imager.plg",
                                "exec-data imager/image_get 'Retrieving image (this is a long operation: "
                                "please wait)'"}));

    PackageRun blocked;
    EXPECT_EQ(blocked.run("call setupPreprgImage(\"" + dir.file("no/such/dir/x.bin") + "\", \"imager.plg\");"),
              "error 130: Cannot create the image output file");
}

}  // namespace
}  // namespace ostrel
