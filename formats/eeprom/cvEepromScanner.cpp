#include "formats/eeprom/cvEepromScanner.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

struct Keyword {
    std::string_view text;
    EepromTokenKind kind;
    std::int32_t number;
    EepromValueType type;
};

// In rule order: the fill values, the value types, then "%ascii".
constexpr Keyword kKeywords[] = {
    {"%p8", EepromTokenKind::Number, 255, EepromValueType::U8},
    {"%p16", EepromTokenKind::Number, 65535, EepromValueType::U8},
    {"%p32", EepromTokenKind::Number, -1, EepromValueType::U8},
    {"%u8", EepromTokenKind::Type, 0, EepromValueType::U8},
    {"%s8", EepromTokenKind::Type, 0, EepromValueType::S8},
    {"%u16", EepromTokenKind::Type, 0, EepromValueType::U16},
    {"%s16", EepromTokenKind::Type, 0, EepromValueType::S16},
    {"%u32", EepromTokenKind::Type, 0, EepromValueType::U32},
    {"%s32", EepromTokenKind::Type, 0, EepromValueType::S32},
    {"%ascii", EepromTokenKind::Ascii, 0, EepromValueType::Ascii},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
int HexDigit(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0x" and hex digits, 32 bits; values above 0x7FFFFFFF wrap to negative.
std::int32_t HexValue(std::string_view lexeme) {
    std::uint64_t value = 0;
    for (char c : lexeme.substr(2)) {
        value = value * 16 + static_cast<std::uint64_t>(HexDigit(c));
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            throw cvEepromException("Syntax error: bad hex number");
        }
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// An optional "-" and decimal digits, as a signed 32-bit number. A number
// out of that range is refused rather than silently cut.
std::int32_t DecimalValue(std::string_view lexeme) {
    const bool negative = lexeme.front() == '-';
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t value = 0;
    for (char c : lexeme.substr(negative ? 1 : 0)) {
        value = value * 10 + (c - '0');
        if (value > limit) throw cvEepromException("Syntax error: bad decimal number");
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

void cvEepromScanner::reset(std::string_view text) {
    text_ = text;
    pos_ = 0;
    lines_ = 0;
    atLineStart_ = true;
    stop_.reset();
    feed_.reset();
}

EepromToken cvEepromScanner::next() {
    while (pos_ < text_.size()) {
        const Match match = longestMatch();
        const std::string_view lexeme = text_.substr(pos_, match.length);
        pos_ += match.length;
        lines_ += static_cast<int>(std::count(lexeme.begin(), lexeme.end(), '\n'));
        atLineStart_ = match.rule == Rule::EmptyLine || match.rule == Rule::LineEnd;
        switch (match.rule) {
            case Rule::Blank:
            case Rule::CtrlZ:
            case Rule::EmptyLine:
            case Rule::Comment: continue;
            case Rule::Invalid: throw cvEepromException("Invalid character");
            default: return makeToken(match, lexeme);
        }
    }
    return EepromToken{};
}

cvEepromScanner::Match cvEepromScanner::longestMatch() const {
    Match best;  // "any other character": only a match when nothing else is
    std::size_t bestLength = 0;
    const auto consider = [&](Rule rule, std::size_t length, std::size_t keyword = 0) {
        if (length > bestLength) {
            best = Match{rule, length, keyword};
            bestLength = length;
        }
    };
    const std::size_t at = pos_;
    const char c = text_[at];
    if (atLineStart_ || !namesOnlyAtLineStart_) consider(Rule::Param, paramLength(at));
    consider(Rule::HexNumber, hexLength(at));
    consider(Rule::DecimalNumber, decimalLength(at));
    if (c == '%') {
        for (std::size_t k = 0; k < std::size(kKeywords); ++k) {
            if (text_.substr(at).starts_with(kKeywords[k].text)) {
                consider(Rule::Keyword, kKeywords[k].text.size(), k);
            }
        }
    }
    consider(Rule::Blank, IsBlank(c) ? 1 : 0);
    consider(Rule::CtrlZ, c == '\x1A' ? 1 : 0);
    if (atLineStart_) consider(Rule::EmptyLine, emptyLineLength(at));
    consider(Rule::Comment, commentLength(at));
    consider(Rule::LineEnd, lineEndRun(at));
    consider(Rule::String, stringLength(at));
    consider(Rule::Text, textLength(at));
    return best;
}

EepromToken cvEepromScanner::makeToken(const Match& match, std::string_view lexeme) const {
    EepromToken token;
    token.text = lexeme;
    switch (match.rule) {
        case Rule::Param:
            token.kind = EepromTokenKind::Param;
            token.text = lexeme.substr(1);
            break;
        case Rule::HexNumber:
            token.kind = EepromTokenKind::Number;
            token.number = HexValue(lexeme);
            break;
        case Rule::DecimalNumber:
            token.kind = EepromTokenKind::Number;
            token.number = DecimalValue(lexeme);
            break;
        case Rule::Keyword: {
            const Keyword& keyword = kKeywords[match.keyword];
            token.kind = keyword.kind;
            token.number = keyword.number;
            token.type = keyword.type;
            break;
        }
        case Rule::LineEnd: token.kind = EepromTokenKind::LineEnd; break;
        case Rule::String: token.kind = EepromTokenKind::String; break;
        default: token.kind = EepromTokenKind::Text; break;
    }
    return token;
}

// "W" and one or more name characters.
std::size_t cvEepromScanner::paramLength(std::size_t at) const {
    if (text_[at] != 'W') return 0;
    std::size_t end = at + 1;
    while (end < text_.size() && IsNameChar(text_[end])) ++end;
    return end - at > 1 ? end - at : 0;
}

// "0x" and one or more hex digits.
std::size_t cvEepromScanner::hexLength(std::size_t at) const {
    if (!text_.substr(at).starts_with("0x")) return 0;
    std::size_t end = at + 2;
    while (end < text_.size() && HexDigit(text_[end]) >= 0) ++end;
    return end - at > 2 ? end - at : 0;
}

// An optional "-" and one or more decimal digits.
std::size_t cvEepromScanner::decimalLength(std::size_t at) const {
    const std::size_t first = text_[at] == '-' ? at + 1 : at;
    std::size_t end = first;
    while (end < text_.size() && IsDigit(text_[end])) ++end;
    return end > first ? end - at : 0;
}

std::size_t cvEepromScanner::blanksFrom(std::size_t at) const {
    std::size_t end = at;
    while (end < text_.size() && IsBlank(text_[end])) ++end;
    return end;
}

std::size_t cvEepromScanner::lineEndRun(std::size_t at) const {
    std::size_t end = at;
    while (end < text_.size() && IsLineBreak(text_[end])) ++end;
    return end - at;
}

// At line start: blanks, an optional "//" comment, then one or more CR or
// LF. The comment runs to the next LF; a file without one further on ends
// the comment at its last CR.
std::size_t cvEepromScanner::emptyLineLength(std::size_t at) const {
    const std::size_t afterBlanks = blanksFrom(at);
    std::size_t length = 0;
    if (const std::size_t run = lineEndRun(afterBlanks); run > 0) length = afterBlanks + run - at;
    if (text_.substr(afterBlanks).starts_with("//")) {
        const std::size_t feed = nextLineFeed(afterBlanks + 2);
        if (feed < text_.size()) {
            length = std::max(length, feed + lineEndRun(feed) - at);
        } else if (const std::size_t cr = text_.find_last_of('\r');
                   cr != std::string_view::npos && cr >= afterBlanks + 2) {
            length = std::max(length, cr + 1 - at);
        }
    }
    return length;
}

// Blanks, "//" and everything up to the next LF.
std::size_t cvEepromScanner::commentLength(std::size_t at) const {
    const std::size_t afterBlanks = blanksFrom(at);
    if (!text_.substr(afterBlanks).starts_with("//")) return 0;
    return nextLineFeed(afterBlanks) - at;
}

// Characters other than CR, LF and '%', then "%ascii".
std::size_t cvEepromScanner::stringLength(std::size_t at) const {
    const std::size_t stop = nextStop(at);
    if (stop == at || !text_.substr(stop).starts_with("%ascii")) return 0;
    return stop + 6 - at;
}

// A blank, spaces, one character that cannot start a number, a type or a
// line end, then everything up to the next CR, LF or '%'.
std::size_t cvEepromScanner::textLength(std::size_t at) const {
    if (!IsBlank(text_[at])) return 0;
    std::size_t first = at + 1;
    while (first < text_.size() && text_[first] == ' ') ++first;
    if (first == text_.size()) return 0;
    const char c = text_[first];
    if (IsDigit(c) || c == '-' || c == '%' || IsLineBreak(c)) return 0;
    return nextStop(first + 1) - at;
}

std::size_t cvEepromScanner::ForwardSearch::find(std::string_view text, std::size_t at, const char* anyOf) {
    if (at < from_ || at > found_) {
        from_ = at;
        found_ = std::min(text.find_first_of(anyOf, at), text.size());
    }
    return found_;
}

}  // namespace ostrel
