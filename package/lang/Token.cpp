/*
 * Gives each token type its printable name through one table lookup.
 */
#include "package/lang/Token.h"

#include <array>

namespace ostrel {
namespace {

// The position is the token number, so the order must match tok::Type entry for entry;
// "(reserved)" holds place 7. Too few names would still compile and leave the last ones empty.
constexpr std::array<std::string_view, tok::Count> kNames = {
    "Invalid", "<eof>", "[\\r\\ \\t]+", "\\n", "PACKHEADER", "VERSIONNUM",
    "FILEENTRY", "(reserved)", "EXECENTRY", "EEPROMENTRY", "IFENTRY",
    "ELSEENTRY", "WHILE", "LP", "RP", "LBRACE", "RBRACE", "SEMICOLON", "COMMA",
    "EQ", "NE", "LSHIFT", "RSHIFT", "GREATERTHAN", "LESSTHAN", "GREATEROREQUAL",
    "LESSOREQUAL", "OR", "AND", "BINARY_OR", "BINARY_AND", "BINARY_XOR",
    "ASSIGN", "SLASH", "STAR", "PERCENT", "PLUS", "MINUS", "BANG", "INTDECL",
    "STRDECL", "FUNC_CALL", "PROLOGUE", "SHARED", "\"", "/*", "STRING",
    "\\n", "\\t", "\\v", "\\b", "\\r", "\\f", "\\a", "\\\\", "\\?", "\\'",
    "\\\"", "\\0[0-7]*", "\\[1-9][0-9]*", "\\(0x|0X)[0-9a-fA-F]+", "[\\n\\r]",
    "~[\"\\n\\r\\\\]+", "[\\n\\r]", "*/", "\\*~[/]", "~[\\*\\n\\r]+",
    "named", "version", "by", "IDENT", "DECINTEGER", "HEXINTEGER",
    "PAREN_EXPR", "UNARY_MINUS", "UNARY_PLUS", "UNARY_NOT", "EXEC_ARGS",
};

}  // namespace

// Numbers outside 0 to 77 share the name of type 0, so a bad type never reads past the table.
std::string_view TokenName(int type) {
    if (type < 0 || type >= tok::Count) return "Invalid";
    return kNames[static_cast<std::size_t>(type)];
}

}  // namespace ostrel
