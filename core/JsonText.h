// A text as a JSON string literal: quotes, backslashes and control bytes
// escaped, every other byte (UTF-8 included) kept as it is.
#pragma once

#include <string>

namespace ostrel {

std::string JsonQuoted(const std::string& text);

}  // namespace ostrel
