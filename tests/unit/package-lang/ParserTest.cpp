#include <gtest/gtest.h>

#include <string>

#include "package/lang/cvPackageParser.h"

namespace ostrel {
namespace {

// Results copied out as values, so they remain usable after the lexer and parser of one parse are
// gone. The tree is empty when the parse gives no root.
struct Parsed {
    std::string tree;
    std::string errors;
    int count = 0;
};

// The lexer must outlive the parser that reads from it, and parse() has to run before the error
// text and count mean anything.
Parsed Parse(const std::string& text) {
    cvPackageLexer lexer(text);
    cvPackageParser parser(lexer);
    const PackageNodePtr root = parser.parse();
    return {root ? root->dump() : "", parser.errorText(), parser.errorCount()};
}

const std::string kHead = "corvane package[1.0] named \"t\"\n";

// A node with children is dumped in parentheses, one without as its bare name, which is why an
// empty block shows as LBRACE and an empty argument list as EXEC_ARGS. The first case fixes a
// precedence that differs from C: ^ binds tighter than &, so 1 | 2 & 3 ^ 4 groups as 1 | (2 & (3 ^
// 4)). Equal operators group to the left, and an else belongs to the nearest if.
TEST(PackageParser, BuildsTheTreeShapes) {
    struct TreeCase {
        const char* body;
        const char* tree;  // of the body statement
    };
    const TreeCase cases[] = {
        {"{ x = 1 | 2 & 3 ^ 4; }", "(LBRACE (ASSIGN x (BINARY_OR 1 (BINARY_AND 2 (BINARY_XOR 3 4)))))"},
        {"{ x = a - b - c; }", "(LBRACE (ASSIGN x (MINUS (MINUS a b) c)))"},
        {"{ x = a || b && c == d < e << f + g * -h; }",
         "(LBRACE (ASSIGN x (OR a (AND b (EQ c (LESSTHAN d (LSHIFT e (PLUS f (STAR g (UNARY_MINUS h))))))))))"},
        {"{ x = !(a + +b) % 0x10 != 2 >= 1; }",
         "(LBRACE (ASSIGN x (NE (PERCENT (UNARY_NOT (PLUS a (UNARY_PLUS b))) 0x10) (GREATEROREQUAL 2 1))))"},
        {"{ exec: PLUG/func (5, \"ab\", n + 1) \"msg\"; exec: RESET_FWARE; }",
         "(LBRACE (EXECENTRY PLUG func (EXEC_ARGS 5 \"ab\" (PLUS n 1)) \"msg\") (EXECENTRY RESET_FWARE))"},
        {"{ call f(); x = g(1, y); }", "(LBRACE (FUNC_CALL f EXEC_ARGS) (ASSIGN x (FUNC_CALL g (EXEC_ARGS 1 y))))"},
        {"{ file: name; eeprom: \"a\", b; s = \"text\"; }",
         "(LBRACE (FILEENTRY name) (EEPROMENTRY \"a\" b) (ASSIGN s \"text\"))"},
        {"{ integer i = exec: GET (1); integer j = 2; integer k; string s = \"t\"; string u = exec: NAME; }",
         "(LBRACE (INTDECL i (EXECENTRY GET (EXEC_ARGS 1))) (INTDECL j 2) (INTDECL k) (STRDECL s \"t\") "
         "(STRDECL u (EXECENTRY NAME)))"},
        {"{ if (a) x = 1; else { } if (b) if (c) y = 2; else y = 3; while (a > 0) a = a - 1; }",
         "(LBRACE (IFENTRY a (ASSIGN x 1) LBRACE) (IFENTRY b (IFENTRY c (ASSIGN y 2) (ASSIGN y 3))) "
         "(WHILE (GREATERTHAN a 0) (ASSIGN a (MINUS a 1))))"},
        {"file: \"x\";", "(FILEENTRY \"x\")"},
    };
    for (const TreeCase& c : cases) {
        const Parsed parsed = Parse(kHead + c.body);
        EXPECT_EQ(parsed.errors, "") << c.body;
        EXPECT_EQ(parsed.tree, "(PACKHEADER " + std::string(c.tree) + ")") << c.body;
    }
}

// Name, version and author do not appear in the dumped tree; they are read from the parser after
// the parse. The second text leaves out version and author, which must then be empty strings.
TEST(PackageParser, KeepsTheHeaderFieldsAndSections) {
    const std::string text =
        "corvane package [2.10] named \"pkg\" version \"1.2\" by \"me\"\n"
        "SHAREDVARS { integer A; string S; }\n"
        "PROLOGUE { A = 1; }\n"
        "{ }";
    cvPackageLexer lexer(text);
    cvPackageParser parser(lexer);
    const PackageNodePtr root = parser.parse();
    // Stops the test on a failed parse, before the root is dereferenced.
    ASSERT_EQ(parser.errorCount(), 0) << parser.errorText();
    EXPECT_EQ(root->dump(), "(PACKHEADER (SHARED (INTDECL A) (STRDECL S)) (PROLOGUE (LBRACE (ASSIGN A 1))) LBRACE)");
    EXPECT_EQ(parser.packageName(), "pkg");
    EXPECT_EQ(parser.packageVersion(), "1.2");
    EXPECT_EQ(parser.packageAuthor(), "me");

    const std::string bare = kHead + "{}";
    cvPackageLexer bareLexer(bare);
    cvPackageParser bareParser(bareLexer);
    bareParser.parse();
    EXPECT_EQ(bareParser.packageName(), "t");
    EXPECT_EQ(bareParser.packageVersion(), "");
    EXPECT_EQ(bareParser.packageAuthor(), "");
}

// The tokens that may begin an operand inside arithmetic. STRING is not among them, so 1 + "a" is
// an error, while call arguments and plain assignments list STRING as well. The leading blank
// joins the set to the word "missing".
const char* const kExprSet = " { LP PLUS MINUS BANG IDENT DECINTEGER HEXINTEGER }";
const char* const kStatementSet =
    " { FILEENTRY EXECENTRY EEPROMENTRY IFENTRY WHILE LBRACE INTDECL STRDECL FUNC_CALL IDENT }";

TEST(PackageParser, ReportsEveryErrorWithItsLine) {
    struct ErrorCase {
        std::string text;
        std::string errors;
    };
    const ErrorCase cases[] = {
        {kHead + "{\n x = 1\n}", "line 4: syntax error at \"}\" missing SEMICOLON\n"},
        {kHead + "{\n x = 1;\n", "line 4: syntax error at \"<eof>\" missing RBRACE\n"},
        {kHead + "{ call f(a,); }",
         "line 2: syntax error at \")\" missing { LP PLUS MINUS BANG STRING IDENT DECINTEGER HEXINTEGER }\n"},
        {kHead + "{ x = 1 + \"a\"; }", std::string("line 2: syntax error at \"a\" missing") + kExprSet + "\n"},
        {kHead + "{ string s = t; }", "line 2: syntax error at \"t\" missing { EXECENTRY STRING }\n"},
        {kHead + "{ 5; }", std::string("line 2: syntax error at \"5\" missing") + kStatementSet + "\n"},
        {"{ }", "line 1: syntax error at \"{\" missing PACKHEADER\n"},
        {"corvane package named \"x\" { }", "line 1: syntax error at \"named\" missing VERSIONNUM\n"},
        {kHead + "{ } }", "line 2: syntax error at \"}\" missing <eof>\n"},
        // Each bad statement is reported; the good ones between them parse.
        {kHead + "{\n x = ;\n y = 2;\n z = 3\n}",
         std::string("line 3: syntax error at \";\" missing { EXECENTRY LP PLUS MINUS BANG STRING IDENT DECINTEGER "
                     "HEXINTEGER }\n") +
             "line 6: syntax error at \"}\" missing SEMICOLON\n"},
        // Lexical errors are counted and reported with the syntax errors.
        {kHead + "{ x = 1 @; exec y = 2; }",
         "invalid token near line 2 (text was '@')\ninvalid token near line 2 (text was 'exec ')\n"},
    };
    for (const ErrorCase& c : cases) {
        const Parsed parsed = Parse(c.text);
        EXPECT_EQ(parsed.errors, c.errors) << c.text;
        // Each report ends in one newline, so the newlines give the number the parser must have
        // counted.
        int lines = 0;
        for (char ch : parsed.errors) lines += ch == '\n';
        EXPECT_EQ(parsed.count, lines) << c.text;
    }
}

// The quotation mark counts towards the limit: one mark and 254 letters make 255 characters, and
// the closing mark is cut off with the rest.
TEST(PackageParser, CutsEachReportPieceTo255Characters) {
    const std::string longText(400, 'q');
    const Parsed parsed = Parse(kHead + "{ x = 1 \"" + longText + "\"; }");
    EXPECT_EQ(parsed.errors, "line 2: syntax error at \"" + longText.substr(0, 254) + " missing SEMICOLON\n");
}

TEST(PackageParser, RejectsNestingTooDeepForTheStack) {
    for (const std::string& body : {"x = " + std::string(100000, '(') + "1", "x = " + std::string(100000, '-') + "1",
                                    std::string(100000, '{'), "x = 1" + [] {
                                        std::string chain;
                                        for (int i = 0; i < 5000; ++i) chain += " + 1";
                                        return chain;
                                    }() + ";"}) {
        const Parsed parsed = Parse(kHead + "{ " + body);
        EXPECT_GE(parsed.count, 1);
        EXPECT_NE(parsed.errors.find("nesting too deep"), std::string::npos) << parsed.errors.substr(0, 300);
    }
    // A long sequence of statements is not nesting.
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "x = 1;\n";
    EXPECT_EQ(Parse(kHead + "{" + many + "}").count, 0);
}

}  // namespace
}  // namespace ostrel
