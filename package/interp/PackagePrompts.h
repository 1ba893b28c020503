// Questions a package asks the user. Every call blocks until answered; an
// Abort (or no way to ask) raises cvStopException.
#pragma once

#include <string>
#include <vector>

namespace ostrel {

class PackagePrompts {
public:
    virtual ~PackagePrompts() = default;

    // Free text, starting from `initial`.
    virtual std::string askText(const std::string& title, const std::string& prompt, const std::string& initial) = 0;
    // A number as typed (decimal, "0x" hexadecimal or leading-zero octal);
    // the caller converts it.
    virtual std::string askNumber(const std::string& title, const std::string& prompt) = 0;
    virtual bool askYesNo(const std::string& title, const std::string& prompt) = 0;
    // One of `choices`, returned as its text.
    virtual std::string askChoice(const std::string& title, const std::string& prompt,
                                  const std::vector<std::string>& choices) = 0;
};

}  // namespace ostrel
