// Cuts package text into tokens. Each token is the longest run of
// characters that can still extend some pattern of the current lexical
// class; there is no backtracking to a shorter match, so a run that stops
// short of a complete token is a lexical error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "package/lang/PackageErrorLog.h"
#include "package/lang/Token.h"

namespace ostrel {

class cvPackageLexer {
public:
    // The text must outlive the lexer.
    explicit cvPackageLexer(std::string_view text) : src_(text) {}

    // Lexical errors are also reported to this log (the parser's).
    void attach(PackageErrorLog* log) { log_ = log; }

    // The next token; end of input (also inside a string or a comment)
    // gives tok::EndOfInput, again on every later call.
    Token next();

    int errorCount() const { return errors_; }
    int line() const { return line_; }

private:
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }
    bool atEnd() const { return pos_ >= src_.size(); }
    Token make(int type, std::size_t start) const;

    std::optional<Token> scanWord();
    std::optional<Token> scanNumber();
    std::optional<Token> scanVersion();
    std::optional<Token> scanSymbol();
    Token scanString();
    void scanEscape(std::string& text);
    bool skipComment();

    std::nullopt_t invalid(std::size_t start);

    std::string_view src_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int errors_ = 0;
    PackageErrorLog* log_ = nullptr;
};

}  // namespace ostrel
