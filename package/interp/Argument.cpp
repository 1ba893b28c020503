#include "package/interp/Argument.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "package/interp/cvParameterSet.h"

namespace ostrel {

Argument Argument::integer(std::int32_t value) { return {Kind::Integer, value, {}, true}; }
Argument Argument::string(std::string text) { return {Kind::String, 0, std::move(text), false}; }
Argument Argument::variable(std::string name, bool integerVariable) {
    return {Kind::Variable, 0, std::move(name), integerVariable};
}

std::int32_t Argument::integerValue(const cvParameterSet& set) const {
    switch (kind_) {
        case Kind::Integer: return value_;
        case Kind::String: return DecimalTextToInteger(text_);
        case Kind::Variable: break;
    }
    return set.getInteger(text_);
}

std::string Argument::stringValue(const cvParameterSet& set) const {
    switch (kind_) {
        case Kind::Integer: return std::to_string(value_);
        case Kind::String: return text_;
        case Kind::Variable: break;
    }
    return set.getString(text_);
}

std::string Argument::displayText(const cvParameterSet& set) const {
    if (kind_ == Kind::Variable && isInteger_) return std::to_string(set.getInteger(text_));
    return stringValue(set);
}

std::int32_t DecimalTextToInteger(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // One above the largest 32-bit integer, so that "-2147483648" is reachable; without a minus
    // sign the result is cut back to 2147483647 at the end.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Clamping after each digit keeps the product within 64 bits however long the text is.
        value = std::min(value * 10 + (text[i] - '0'), limit);
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min(value, limit - 1));
}

}  // namespace ostrel
