// Package prompts asked on a terminal: the question goes to the output
// stream and the answer is one line of the input stream. Without a
// terminal every prompt aborts the job, as does end of input.
#pragma once

#include <iosfwd>
#include <memory>

#include "package/interp/PackagePrompts.h"

namespace ostrel {

class ConsolePrompts : public PackagePrompts {
public:
    // `interactive` false: every prompt raises cvStopException at once.
    ConsolePrompts(std::istream& in, std::ostream& out, bool interactive);

    // Asks on stdin/stderr when stdin is a terminal, aborts otherwise.
    static std::unique_ptr<ConsolePrompts> forProcess();

    std::string askText(const std::string& title, const std::string& prompt, const std::string& initial) override;
    std::string askNumber(const std::string& title, const std::string& prompt) override;
    bool askYesNo(const std::string& title, const std::string& prompt) override;
    std::string askChoice(const std::string& title, const std::string& prompt,
                          const std::vector<std::string>& choices) override;

private:
    // One answer line; end of input or no terminal raises cvStopException.
    std::string answer(const std::string& question);

    std::istream& in_;
    std::ostream& out_;
    bool interactive_;
};

}  // namespace ostrel
