#include <gtest/gtest.h>

#include <string>

#include "package/lang/cvPackageLexer.h"

namespace ostrel {
namespace {

// "NAME(text)" per token, control characters as \xNN.
std::string Show(const Token& token) {
    std::string text;
    // Read as unsigned so that bytes from 0x80 up stay positive and print as two hex digits.
    for (unsigned char c : token.text) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        } else {
            text += static_cast<char>(c);
        }
    }
    return std::string(TokenName(token.type)) + "(" + text + ")";
}

struct Scan {
    std::string tokens;
    std::string errors;
};

Scan ScanAll(const std::string& input) {
    cvPackageLexer lexer(input);
    PackageErrorLog log;
    // The log has to be attached before the first token is read, or errors found until then would
    // be missing from it.
    lexer.attach(&log);
    Scan scan;
    // The end token stops the loop and is not listed, so empty input gives an empty string.
    for (Token token = lexer.next(); token.type != tok::EndOfInput; token = lexer.next()) {
        if (!scan.tokens.empty()) scan.tokens += " ";
        scan.tokens += Show(token);
    }
    // The lexer's own count must agree with the attached log for every input.
    EXPECT_EQ(lexer.errorCount(), log.count());
    scan.errors = log.text();
    return scan;
}

// Builds the exact log line for one invalid piece of text. The line break at the end lets several
// be joined.
std::string Invalid(const std::string& text, int line = 1) {
    return "invalid token near line " + std::to_string(line) + " (text was '" + text + "')\n";
}

struct LexCase {
    const char* input;
    const char* tokens;
    std::string errors;
};

TEST(PackageLexer, CutsTextIntoTokens) {
    const LexCase cases[] = {
        // Statement keywords take a colon, with blanks allowed before it.
        {"exec :", "EXECENTRY(exec :)", ""},
        {"exec\t:", "EXECENTRY(exec\\x09:)", ""},
        {"file:eeprom  :", "FILEENTRY(file:) EEPROMENTRY(eeprom  :)", ""},
        {"exec;", "IDENT(exec) SEMICOLON(;)", ""},
        {"exec x", "IDENT(x)", Invalid("exec ")},
        {"file\n:", "IDENT(file)", Invalid(":", 2)},
        // The header keyword has exactly one space.
        {"corvane package", "PACKHEADER(corvane package)", ""},
        {"corvane packages", "PACKHEADER(corvane package) IDENT(s)", ""},
        {"corvane  package", "IDENT(package)", Invalid("corvane ")},
        {"corvane pack;", "SEMICOLON(;)", Invalid("corvane pack")},
        // Keywords win over identifiers only for the whole word.
        {"if iffy named names by version", "IFENTRY(if) IDENT(iffy) named(named) IDENT(names) by(by) version(version)",
         ""},
        {"while else integer string call PROLOGUE SHAREDVARS prologue",
         "WHILE(while) ELSEENTRY(else) INTDECL(integer) STRDECL(string) FUNC_CALL(call) PROLOGUE(PROLOGUE) "
         "SHARED(SHAREDVARS) IDENT(prologue)",
         ""},
        {"_a1 B_2", "IDENT(_a1) IDENT(B_2)", ""},
        // Numbers.
        {"007 0x1F 0xfa", "DECINTEGER(007) HEXINTEGER(0x1F) HEXINTEGER(0xfa)", ""},
        {"0X1F", "DECINTEGER(0) IDENT(X1F)", ""},
        {"0xg", "IDENT(g)", Invalid("0x")},
        {"12ab", "DECINTEGER(12) IDENT(ab)", ""},
        // Version numbers must be complete.
        {"[1.0] [12.345]", "VERSIONNUM([1.0]) VERSIONNUM([12.345])", ""},
        {"[1.", "", Invalid("[1.")},
        {"[x", "IDENT(x)", Invalid("[")},
        // Operators: the longer match wins.
        {"== = != ! << <= < >> >= > || | && & ^ / * % + - ( ) { } ; ,",
         "EQ(==) ASSIGN(=) NE(!=) BANG(!) LSHIFT(<<) LESSOREQUAL(<=) LESSTHAN(<) RSHIFT(>>) GREATEROREQUAL(>=) "
         "GREATERTHAN(>) OR(||) BINARY_OR(|) AND(&&) BINARY_AND(&) BINARY_XOR(^) SLASH(/) STAR(*) PERCENT(%) "
         "PLUS(+) MINUS(-) LP(() RP()) LBRACE({) RBRACE(}) SEMICOLON(;) COMMA(,)",
         ""},
        {"a@b", "IDENT(a) IDENT(b)", Invalid("@")},
        {"x.y", "IDENT(x) IDENT(y)", Invalid(".")},
        // Strings and their escapes.
        {R"("a\tb")", "STRING(a\\x09b)", ""},
        {R"("\n\t\v\b\r\f\a\\\?\'\"")", "STRING(\\x0A\\x09\\x0B\\x08\\x0D\\x0C\\x07\\?'\")", ""},
        // Escapes with a leading 0 are octal or hexadecimal, the others decimal.
        {R"("\101" "\65" "\0x41" "\0X4a" "\0101" "\19")",
         "STRING(e) STRING(A) STRING(A) STRING(J) STRING(A) STRING(\\x13)", ""},
        {R"("\08")", "STRING(8)", ""},
        {R"("a\0b" "\256" "\0777")", "STRING(ab) STRING() STRING(\\xFF)", ""},
        {R"("\q")", "STRING(q)", Invalid("\\")},
        {R"("\0xg")", "STRING(g)", Invalid("\\0x")},
        {"\"a\nb\rc\"", "STRING(a\\x0Ab\\x0Dc)", ""},
        {"\"never closed", "", ""},
        // Comments; a star always takes the character after it.
        {"/* x **/ y */ z", "IDENT(z)", ""},
        {"a/**/b /* never closed", "IDENT(a) IDENT(b)", ""},
        {"a /* ends in a star *", "IDENT(a)", ""},
        {"a / b", "IDENT(a) SLASH(/) IDENT(b)", ""},
    };
    for (const LexCase& c : cases) {
        const Scan scan = ScanAll(c.input);
        EXPECT_EQ(scan.tokens, c.tokens) << c.input;
        EXPECT_EQ(scan.errors, c.errors) << c.input;
    }
}

// These numbers are fixed values, so inserting or reordering token types makes this test fail.
TEST(PackageLexer, NamesTokensByTheirNumbers) {
    EXPECT_EQ(TokenName(1), "<eof>");
    EXPECT_EQ(TokenName(17), "SEMICOLON");
    EXPECT_EQ(TokenName(46), "STRING");
    EXPECT_EQ(TokenName(67), "named");
    EXPECT_EQ(TokenName(70), "IDENT");
    EXPECT_EQ(TokenName(77), "EXEC_ARGS");
}

TEST(PackageLexer, CountsLines) {
    struct LineCase {
        const char* input;
        int line;  // of the last token
    };
    const LineCase cases[] = {
        {"a\nb\r\nc", 3},      {"a\r\r\rb", 1},  // carriage returns are blanks outside strings
        {"\"x\r\ny\"", 3},                       // CR and LF both count inside a string
        {"/*\r\n*/ w", 3},                       // and inside a comment
        {"/* *\n */ v", 2},                      // also right after a star
        {"\"one\ntwo\" z", 2},
    };
    for (const LineCase& c : cases) {
        cvPackageLexer lexer(c.input);
        Token last;
        for (Token token = lexer.next(); token.type != tok::EndOfInput; token = lexer.next()) last = token;
        EXPECT_EQ(last.line, c.line) << c.input;
    }
    cvPackageLexer lexer("\n\n@");
    PackageErrorLog log;
    lexer.attach(&log);
    EXPECT_EQ(lexer.next().type, tok::EndOfInput);
    EXPECT_EQ(log.text(), Invalid("@", 3));
}

TEST(PackageLexer, KeepsTheFirst1999CharactersOfAToken) {
    // The string is 501 characters over the limit and has an escape behind the cut. Finding "next"
    // afterwards proves that the surplus was read up to the closing quote and dropped, not left
    // over as further tokens.
    const std::string content = std::string(2500, 'x');
    const std::string text = "\"" + content + "\\101\" next " + std::string(3000, 'i');
    cvPackageLexer lexer(text);
    const Token string = lexer.next();
    EXPECT_EQ(string.type, tok::STRING);
    EXPECT_EQ(string.text, content.substr(0, 1999));
    EXPECT_EQ(lexer.next().text, "next");
    const Token ident = lexer.next();
    EXPECT_EQ(ident.type, tok::IDENT);
    EXPECT_EQ(ident.text.size(), 1999u);
    EXPECT_EQ(lexer.next().type, tok::EndOfInput);
    // Asking again after the end must keep giving the end token.
    EXPECT_EQ(lexer.next().type, tok::EndOfInput);
}

}  // namespace
}  // namespace ostrel
