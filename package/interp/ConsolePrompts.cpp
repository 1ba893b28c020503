#include "package/interp/ConsolePrompts.h"

#include <unistd.h>

#include <iostream>
#include <mutex>
#include <string>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

// Several jobs may ask at once; their questions must not interleave.
std::mutex& ConsoleMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    // A blank text leaves here, because substr throws for a start of npos. Otherwise "  yes\t" has
    // first 2 and last 4, so 3 characters are kept.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

ConsolePrompts::ConsolePrompts(std::istream& in, std::ostream& out, bool interactive)
    : in_(in), out_(out), interactive_(interactive) {}

std::unique_ptr<ConsolePrompts> ConsolePrompts::forProcess() {
    return std::make_unique<ConsolePrompts>(std::cin, std::cerr, ::isatty(STDIN_FILENO) == 1);
}

// Callers already hold the console lock; locking here too would take a non-recursive mutex twice.
std::string ConsolePrompts::answer(const std::string& question) {
    if (!interactive_) throw cvStopException();
    out_ << question << std::flush;
    std::string line;
    // A last line that lacks its newline still counts as an answer.
    if (!std::getline(in_, line)) throw cvStopException();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string ConsolePrompts::askText(const std::string& title, const std::string& prompt, const std::string& initial) {
    std::lock_guard lock(ConsoleMutex());
    const std::string line = answer(title + ": " + prompt + " [" + initial + "] ");
    // Only a wholly empty line picks the initial text; a line of spaces is returned as typed.
    return line.empty() ? initial : line;
}

std::string ConsolePrompts::askNumber(const std::string& title, const std::string& prompt) {
    std::lock_guard lock(ConsoleMutex());
    return answer(title + ": " + prompt + " ");
}

bool ConsolePrompts::askYesNo(const std::string& title, const std::string& prompt) {
    std::lock_guard lock(ConsoleMutex());
    // The lock stays held across repeats, so no other job's question comes between two attempts.
    for (;;) {
        const std::string line = Trimmed(answer(title + ": " + prompt + " (yes/no/abort) "));
        if (line == "y" || line == "yes" || line == "Y" || line == "Yes") return true;
        if (line == "n" || line == "no" || line == "N" || line == "No") return false;
        if (line == "a" || line == "abort" || line == "A" || line == "Abort") throw cvStopException();
    }
}

// The answer is a choice's number or its exact text.
std::string ConsolePrompts::askChoice(const std::string& title, const std::string& prompt,
                                      const std::vector<std::string>& choices) {
    std::lock_guard lock(ConsoleMutex());
    std::string question = title + ": " + prompt + "\n";
    for (std::size_t i = 0; i < choices.size(); ++i)
        question += "  " + std::to_string(i + 1) + ") " + choices[i] + "\n";
    question += "Choice (number, or end of input to abort): ";
    for (;;) {
        const std::string line = Trimmed(answer(question));
        for (std::size_t i = 0; i < choices.size(); ++i) {
            if (line == std::to_string(i + 1) || line == choices[i]) return choices[i];
        }
    }
}

}  // namespace ostrel
