// One argument of a built-in function call: an integer, a string literal,
// or a reference to a variable that the function reads or writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

class cvParameterSet;

class Argument {
public:
    enum class Kind { Integer, String, Variable };

    static Argument integer(std::int32_t value);
    static Argument string(std::string text);
    // `integerVariable`: an integer variable of that name existed when the
    // argument list was built.
    static Argument variable(std::string name, bool integerVariable);

    Kind kind() const { return kind_; }
    bool isInteger() const { return isInteger_; }
    bool isVariable() const { return kind_ == Kind::Variable; }
    // The variable's name (variable references) or the literal text.
    const std::string& text() const { return text_; }

    // A string literal converts like a C decimal string-to-integer
    // conversion; a variable is read with getInteger.
    std::int32_t integerValue(const cvParameterSet& set) const;
    // An integer gives its decimal text; a variable is read with getString.
    std::string stringValue(const cvParameterSet& set) const;
    // Integers and integer variables in decimal, the others as stringValue.
    std::string displayText(const cvParameterSet& set) const;

private:
    Argument(Kind kind, std::int32_t value, std::string text, bool isInteger)
        : kind_(kind), value_(value), text_(std::move(text)), isInteger_(isInteger) {}

    Kind kind_;
    std::int32_t value_;
    std::string text_;
    bool isInteger_;
};

using ArgumentList = std::vector<Argument>;

// C decimal string-to-integer conversion: leading blanks and a sign, digits
// up to the first non-digit, 0 without digits; saturates at the 32-bit range.
std::int32_t DecimalTextToInteger(const std::string& text);

}  // namespace ostrel
