#include "package/lang/cvPackageLexer.h"

#include <array>
#include <cstdio>

namespace ostrel {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c); }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Appends to a token text, keeping at most kMaxTokenText characters.
void AppendCapped(std::string& text, std::string_view piece) {
    if (text.size() < kMaxTokenText) text.append(piece.substr(0, kMaxTokenText - text.size()));
}

struct Keyword {
    std::string_view word;
    int type;
};
constexpr std::array<Keyword, 11> kKeywords = {{
    {"if", tok::IFENTRY},
    {"else", tok::ELSEENTRY},
    {"while", tok::WHILE},
    {"integer", tok::INTDECL},
    {"string", tok::STRDECL},
    {"call", tok::FUNC_CALL},
    {"PROLOGUE", tok::PROLOGUE},
    {"SHAREDVARS", tok::SHARED},
    {"named", tok::NAMED},
    {"version", tok::VERSION},
    {"by", tok::BY},
}};

// Words that become a statement keyword when a colon follows them, with
// optional blanks in between.
constexpr std::array<Keyword, 3> kEntries = {{
    {"file", tok::FILEENTRY},
    {"exec", tok::EXECENTRY},
    {"eeprom", tok::EEPROMENTRY},
}};

struct Symbol {
    std::string_view text;
    int type;
};
// Two-character symbols first, so that the longer one wins.
constexpr std::array<Symbol, 26> kSymbols = {{
    {"==", tok::EQ},
    {"!=", tok::NE},
    {"<<", tok::LSHIFT},
    {">>", tok::RSHIFT},
    {">=", tok::GREATEROREQUAL},
    {"<=", tok::LESSOREQUAL},
    {"||", tok::OR},
    {"&&", tok::AND},
    {"(", tok::LP},
    {")", tok::RP},
    {"{", tok::LBRACE},
    {"}", tok::RBRACE},
    {";", tok::SEMICOLON},
    {",", tok::COMMA},
    {">", tok::GREATERTHAN},
    {"<", tok::LESSTHAN},
    {"|", tok::BINARY_OR},
    {"&", tok::BINARY_AND},
    {"^", tok::BINARY_XOR},
    {"=", tok::ASSIGN},
    {"/", tok::SLASH},
    {"*", tok::STAR},
    {"%", tok::PERCENT},
    {"+", tok::PLUS},
    {"-", tok::MINUS},
    {"!", tok::BANG},
}};

char SimpleEscape(char c) {
    switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'v': return '\v';
        case 'b': return '\b';
        case 'r': return '\r';
        case 'f': return '\f';
        case 'a': return '\a';
        case '\\': return '\\';
        case '?': return '?';
        case '\'': return '\'';
        case '"': return '"';
        default: return '\0';
    }
}

}  // namespace

Token cvPackageLexer::make(int type, std::size_t start) const {
    Token token{type, {}, line_};
    AppendCapped(token.text, src_.substr(start, pos_ - start));
    return token;
}

std::nullopt_t cvPackageLexer::invalid(std::size_t start) {
    std::string text;
    AppendCapped(text, src_.substr(start, pos_ - start));
    std::string message = "invalid token near line " + std::to_string(line_) + " (text was '" + text + "')\n";
    ++errors_;
    if (log_) log_->report(message);
    return std::nullopt;
}

Token cvPackageLexer::next() {
    for (;;) {
        if (atEnd()) return Token{tok::EndOfInput, {}, line_};
        const char c = peek();
        if (c == ' ' || c == '\t' || c == '\r') {
            ++pos_;
            continue;
        }
        if (c == '\n') {
            ++pos_;
            ++line_;
            continue;
        }
        if (c == '"') {
            ++pos_;
            return scanString();
        }
        if (c == '/' && peek(1) == '*') {
            pos_ += 2;
            if (!skipComment()) return Token{tok::EndOfInput, {}, line_};
            continue;
        }
        std::optional<Token> token;
        if (IsLetter(c))
            token = scanWord();
        else if (IsDigit(c))
            token = scanNumber();
        else if (c == '[')
            token = scanVersion();
        else
            token = scanSymbol();
        if (token) return *token;
    }
}

std::optional<Token> cvPackageLexer::scanWord() {
    const std::size_t start = pos_;
    while (IsWordChar(peek())) ++pos_;
    const std::string_view word = src_.substr(start, pos_ - start);

    if (word == "corvane" && peek() == ' ') {
        constexpr std::string_view rest = " package";
        for (char expected : rest) {
            if (peek() != expected) return invalid(start);
            ++pos_;
        }
        return make(tok::PACKHEADER, start);
    }
    for (const Keyword& entry : kEntries) {
        if (word != entry.word) continue;
        if (peek() != ' ' && peek() != '\t' && peek() != ':') break;
        while (peek() == ' ' || peek() == '\t') ++pos_;
        if (peek() != ':') return invalid(start);
        ++pos_;
        return make(entry.type, start);
    }
    for (const Keyword& keyword : kKeywords) {
        if (word == keyword.word) return make(keyword.type, start);
    }
    return make(tok::IDENT, start);
}

std::optional<Token> cvPackageLexer::scanNumber() {
    const std::size_t start = pos_;
    if (peek() == '0' && peek(1) == 'x') {
        pos_ += 2;
        if (!IsHex(peek())) return invalid(start);
        while (IsHex(peek())) ++pos_;
        return make(tok::HEXINTEGER, start);
    }
    while (IsDigit(peek())) ++pos_;
    return make(tok::DECINTEGER, start);
}

// "[", digits, ".", digits, "]"; any shorter run is an error.
std::optional<Token> cvPackageLexer::scanVersion() {
    const std::size_t start = pos_++;
    for (char separator : {'.', ']'}) {
        if (!IsDigit(peek())) return invalid(start);
        while (IsDigit(peek())) ++pos_;
        if (peek() != separator) return invalid(start);
        ++pos_;
    }
    return make(tok::VERSIONNUM, start);
}

std::optional<Token> cvPackageLexer::scanSymbol() {
    const std::size_t start = pos_;
    for (const Symbol& symbol : kSymbols) {
        if (src_.substr(pos_, symbol.text.size()) == symbol.text) {
            pos_ += symbol.text.size();
            return make(symbol.type, start);
        }
    }
    ++pos_;
    return invalid(start);
}

// After the opening quote: accumulates the content up to the closing quote.
Token cvPackageLexer::scanString() {
    std::string text;
    for (;;) {
        if (atEnd()) return Token{tok::EndOfInput, {}, line_};
        const char c = peek();
        if (c == '"') {
            ++pos_;
            return Token{tok::STRING, std::move(text), line_};
        }
        if (c == '\n' || c == '\r') {
            AppendCapped(text, std::string_view(&c, 1));
            ++pos_;
            ++line_;
        } else if (c == '\\') {
            scanEscape(text);
        } else {
            const std::size_t start = pos_;
            while (!atEnd() && peek() != '"' && peek() != '\n' && peek() != '\r' && peek() != '\\') ++pos_;
            AppendCapped(text, src_.substr(start, pos_ - start));
        }
    }
}

// A backslash escape inside a string. Numeric escapes keep their low 8
// bits; a value of 0 adds nothing.
void cvPackageLexer::scanEscape(std::string& text) {
    const std::size_t start = pos_++;
    const char c = peek();
    unsigned value = 0;
    if (atEnd()) {
        invalid(start);
        return;
    }
    if (char simple = SimpleEscape(c)) {
        ++pos_;
        value = static_cast<unsigned char>(simple);
    } else if (c == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
        pos_ += 2;
        if (!IsHex(peek())) {
            invalid(start);
            return;
        }
        while (IsHex(peek())) value = (value * 16 + static_cast<unsigned>(HexValue(src_[pos_++]))) & 0xFF;
    } else if (c == '0') {
        ++pos_;
        while (IsOctal(peek())) value = (value * 8 + static_cast<unsigned>(src_[pos_++] - '0')) & 0xFF;
    } else if (IsDigit(c)) {
        while (IsDigit(peek())) value = (value * 10 + static_cast<unsigned>(src_[pos_++] - '0')) & 0xFF;
    } else {
        invalid(start);
        return;
    }
    if (value != 0) {
        const char ch = static_cast<char>(value);
        AppendCapped(text, std::string_view(&ch, 1));
    }
}

// After "/*": skips to the closing "*/". A star always takes the character
// after it, so "**/" does not close the comment. False at end of input.
bool cvPackageLexer::skipComment() {
    while (!atEnd()) {
        const char c = peek();
        if (c == '*') {
            if (pos_ + 1 >= src_.size()) {
                ++pos_;
                return false;
            }
            const char after = peek(1);
            pos_ += 2;
            if (after == '/') return true;
            if (after == '\n' || after == '\r') ++line_;
        } else {
            if (c == '\n' || c == '\r') ++line_;
            ++pos_;
        }
    }
    return false;
}

}  // namespace ostrel
