// Tokens of the package language. The numbers are fixed: they appear in the
// tree and their names appear in syntax error reports.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

namespace tok {
enum Type : int {
    Invalid = 0,
    EndOfInput = 1,
    Blanks = 2,
    Newline = 3,
    PACKHEADER = 4,
    VERSIONNUM = 5,
    FILEENTRY = 6,
    Reserved7 = 7,
    EXECENTRY = 8,
    EEPROMENTRY = 9,
    IFENTRY = 10,
    ELSEENTRY = 11,
    WHILE = 12,
    LP = 13,
    RP = 14,
    LBRACE = 15,
    RBRACE = 16,
    SEMICOLON = 17,
    COMMA = 18,
    EQ = 19,
    NE = 20,
    LSHIFT = 21,
    RSHIFT = 22,
    GREATERTHAN = 23,
    LESSTHAN = 24,
    GREATEROREQUAL = 25,
    LESSOREQUAL = 26,
    OR = 27,
    AND = 28,
    BINARY_OR = 29,
    BINARY_AND = 30,
    BINARY_XOR = 31,
    ASSIGN = 32,
    SLASH = 33,
    STAR = 34,
    PERCENT = 35,
    PLUS = 36,
    MINUS = 37,
    BANG = 38,
    INTDECL = 39,
    STRDECL = 40,
    FUNC_CALL = 41,
    PROLOGUE = 42,
    SHARED = 43,
    OpenQuote = 44,
    OpenComment = 45,
    STRING = 46,
    // 47 to 66: pieces of string literals and comments, never delivered.
    NAMED = 67,
    VERSION = 68,
    BY = 69,
    IDENT = 70,
    DECINTEGER = 71,
    HEXINTEGER = 72,
    PAREN_EXPR = 73,
    UNARY_MINUS = 74,
    UNARY_PLUS = 75,
    UNARY_NOT = 76,
    EXEC_ARGS = 77,
    Count = 78,
};
}  // namespace tok

// The name printed for a token type in syntax error reports.
std::string_view TokenName(int type);

struct Token {
    int type = tok::Invalid;
    std::string text;
    int line = 1;
};

// Token text holds at most this many characters; the rest is dropped.
inline constexpr std::size_t kMaxTokenText = 1999;

}  // namespace ostrel
