// Parses and runs, or scans, one package text.
#pragma once

#include <string>
#include <vector>

#include "package/lang/cvPackageLexer.h"
#include "package/lang/cvPackageParser.h"

namespace ostrel {

class cvParameterSet;
class PackageHost;
class PackagePrompts;

// What a scan finds out about a package without running it.
struct PackageInfo {
    bool error = false;
    std::string name;
    std::string author;   // the "by" string
    std::string version;  // the "version" string
    std::string errorText;
    std::vector<std::string> integerOptions;  // shared integer variables, in name order
    std::vector<std::string> stringOptions;   // shared string variables, in name order
};

class cvPackageRunner {
public:
    // `host` and `prompts` may be null for a scan; a run needs them.
    cvPackageRunner(std::string text, cvParameterSet& set, PackageHost* host = nullptr,
                    PackagePrompts* prompts = nullptr);
    cvPackageRunner(const cvPackageRunner&) = delete;
    cvPackageRunner& operator=(const cvPackageRunner&) = delete;

    // Raises cvPackageSyntaxError with every error report when the text does
    // not parse (nothing is evaluated then); otherwise runs the package with
    // the parameter set registered as the thread's current one. Failures of
    // the run propagate unchanged.
    void run();

    // Never raises. Runs only the shared declarations, in a fresh set.
    PackageInfo scan();

private:
    std::string text_;
    cvParameterSet& set_;
    PackageHost* host_;
    PackagePrompts* prompts_;
    cvPackageLexer lexer_;
    cvPackageParser parser_;
};

// Scans a package text (see cvPackageRunner::scan).
PackageInfo ScanPackage(std::string text);

}  // namespace ostrel
