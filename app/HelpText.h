// The program's usage text and its manual page, both written from the
// option table so that neither can leave an option out.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/Environment.h"
#include "app/OptionTable.h"

namespace ostrel {

struct UsageExample {
    std::string_view command;
    std::string_view meaning;
};

// Where a program looks for some of its files.
struct FileLocation {
    std::string_view names;
    std::string_view where;
};

// What one program's "--help" says: its name, what it does, its options,
// where its files are and a few examples; the exit statuses are the same
// for every program.
struct ProgramUsage {
    std::string_view program;
    std::string_view whatIs;   // the manual page's one-line description
    std::string_view summary;  // lines ending with "\n"
    std::span<const OptionSpec> options;
    std::span<const UsageExample> examples;
    std::span<const FileLocation> files;
};

// "--help": usage, the options by group, exit status and examples; ostrel's
// own by default.
std::string UsageText();
std::string UsageText(const ProgramUsage& usage);

// "--version": "<product> <version>".
std::string VersionText(const VersionInfo& version);

// The same content as a roff manual page, section 1; ostrel's by default.
std::string ManPage(const VersionInfo& version);
std::string ManPage(const ProgramUsage& usage, const VersionInfo& version);

}  // namespace ostrel
