// Lexical and syntax errors of one parse, counted and collected in order.
#pragma once

#include <string>

namespace ostrel {

class PackageErrorLog {
public:
    // Appends one error report (ending with a line feed) and counts it.
    void report(const std::string& message) {
        text_ += message;
        ++count_;
    }

    int count() const { return count_; }
    const std::string& text() const { return text_; }

private:
    int count_ = 0;
    std::string text_;
};

}  // namespace ostrel
