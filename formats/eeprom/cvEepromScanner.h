// Splits the text of an EEPROM parameter file into tokens. At each position
// the longest match wins; between matches of the same length the earlier
// rule wins (rules are tried in the order of their list in the .cpp).
#pragma once

#include <cstddef>
#include <string_view>

#include "formats/eeprom/EepromToken.h"

namespace ostrel {

class cvEepromScanner {
public:
    // Starts on a new file: the line counter goes back to 0.
    void reset(std::string_view text);

    // The next token, skipping blanks, comments and empty lines. Raises
    // cvEepromException on a character that starts no token or a number
    // that does not fit in 32 bits.
    EepromToken next();

    // Line feeds in everything matched so far in this file, the token last
    // returned included.
    int lineCount() const { return lines_; }
    // Bytes of the file consumed so far.
    std::size_t position() const { return pos_; }

    // Reads a parameter name only where it starts a line; elsewhere its "W"
    // is an invalid character (the older program's reading).
    void setNamesOnlyAtLineStart(bool on) { namesOnlyAtLineStart_ = on; }

private:
    enum class Rule {
        Param,
        HexNumber,
        DecimalNumber,
        Keyword,
        Blank,
        CtrlZ,
        EmptyLine,
        Comment,
        LineEnd,
        String,
        Text,
        Invalid,
    };
    struct Match {
        Rule rule = Rule::Invalid;
        std::size_t length = 1;
        std::size_t keyword = 0;
    };

    Match longestMatch() const;
    EepromToken makeToken(const Match& match, std::string_view lexeme) const;

    std::size_t paramLength(std::size_t at) const;
    std::size_t hexLength(std::size_t at) const;
    std::size_t decimalLength(std::size_t at) const;
    std::size_t emptyLineLength(std::size_t at) const;
    std::size_t commentLength(std::size_t at) const;
    std::size_t lineEndRun(std::size_t at) const;
    std::size_t stringLength(std::size_t at) const;
    std::size_t textLength(std::size_t at) const;
    std::size_t blanksFrom(std::size_t at) const;

    // The first CR, LF or '%' (or the first LF) at or after a position.
    std::size_t nextStop(std::size_t at) const { return stop_.find(text_, at, "\r\n%"); }
    std::size_t nextLineFeed(std::size_t at) const { return feed_.find(text_, at, "\n"); }

    // Remembers the last answer, so that a long line is searched once and
    // not once per token on it.
    class ForwardSearch {
    public:
        std::size_t find(std::string_view text, std::size_t at, const char* anyOf);
        void reset() { from_ = 1, found_ = 0; }

    private:
        std::size_t from_ = 1;
        std::size_t found_ = 0;
    };

    std::string_view text_;
    std::size_t pos_ = 0;
    int lines_ = 0;
    bool atLineStart_ = true;
    bool namesOnlyAtLineStart_ = false;

    mutable ForwardSearch stop_;
    mutable ForwardSearch feed_;
};

}  // namespace ostrel
