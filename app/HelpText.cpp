#include "app/HelpText.h"

#include <algorithm>

#include "app/OptionTable.h"

namespace ostrel {
namespace {

constexpr const char* kSummary =
    "Installs firmware into a cellular module over a serial line. Without a display, or with -Console,\n"
    "it runs on the terminal. Options override Ostrel.ini for this run; upload and the CPU type are\n"
    "set in Ostrel.ini only. Option names are case-sensitive.\n";

constexpr OptionGroup kGroupOrder[] = {OptionGroup::Ports,     OptionGroup::Files,  OptionGroup::Erase,
                                       OptionGroup::Rates,     OptionGroup::Behaviour, OptionGroup::Window,
                                       OptionGroup::Journal,   OptionGroup::Console};

struct ExitStatus {
    const char* code;
    const char* meaning;
};
constexpr ExitStatus kExitStatuses[] = {
    {"0", "every download succeeded (or none was asked for)"},
    {"1", "a download failed or was aborted"},
    {"2", "the command line or a file is wrong: nothing was sent to a module"},
};

constexpr UsageExample kExamples[] = {
    {"ostrel -COM COM1 -BIN firmware.qpb -AutoStart -NoWarnings",
     "download one binary package into the module on COM1"},
    {"ostrel -C 4 -PATH /srv/fw -BIN firmware.qpb -e params.e2p -Strict -Json",
     "download on COM1 to COM4 at once, refusing a doubtful command line, with JSON events on stdout"},
};

std::string Synopsis(const OptionSpec& option) {
    std::string text(option.name);
    if (!option.valueName.empty()) text += " " + std::string(option.valueName);
    return text;
}

// Man pages escape the dash of option names and a leading dot or quote.
std::string Roff(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '-' || c == '\\') escaped += '\\';
        escaped += c;
    }
    if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\'')) escaped.insert(0, "\\&");
    return escaped;
}

}  // namespace

std::string UsageText() { return UsageText({"ostrel", kSummary, Options(), kExamples}); }

std::string UsageText(const ProgramUsage& usage) {
    std::size_t column = 0;
    for (const OptionSpec& option : usage.options) column = std::max(column, Synopsis(option).size());
    std::string text = "Usage: " + std::string(usage.program) + " [OPTION [VALUE]]...\n";
    text += usage.summary;
    for (OptionGroup group : kGroupOrder) {
        text += "\n" + std::string(GroupTitle(group)) + ":\n";
        for (const OptionSpec& option : usage.options) {
            if (option.group != group) continue;
            const std::string synopsis = Synopsis(option);
            text += "  " + synopsis + std::string(column - synopsis.size() + 2, ' ') +
                    std::string(option.meaning) + "\n";
        }
    }
    text += "\nExit status without windows:\n";
    for (const ExitStatus& status : kExitStatuses) text += "  " + std::string(status.code) + "  " + status.meaning + "\n";
    text += "\nExamples:\n";
    for (const UsageExample& example : usage.examples)
        text += "  " + std::string(example.command) + "\n      " + std::string(example.meaning) + "\n";
    return text;
}

std::string VersionText(const VersionInfo& version) {
    return version.productName + " " + version.productVersion + "\n";
}

std::string ManPage(const VersionInfo& version) {
    std::string page = ".TH OSTREL 1 \"\" \"" + Roff(version.productName + " " + version.productVersion) +
                       "\" \"User Commands\"\n";
    page += ".SH NAME\nostrel \\- install firmware into a cellular module over a serial line\n";
    page += ".SH SYNOPSIS\n.B ostrel\n[\\fIOPTION\\fR [\\fIVALUE\\fR]]...\n";
    page += ".SH DESCRIPTION\n" + Roff(kSummary);
    for (OptionGroup group : kGroupOrder) {
        page += ".SS " + Roff(GroupTitle(group)) + "\n";
        for (const OptionSpec& option : Options()) {
            if (option.group != group) continue;
            page += ".TP\n.B " + Roff(option.name);
            if (!option.valueName.empty()) page += " \\fI" + Roff(option.valueName) + "\\fR";
            page += "\n" + Roff(option.meaning) + "\n";
        }
    }
    page += ".SH EXIT STATUS\n";
    for (const ExitStatus& status : kExitStatuses) page += ".TP\n.B " + std::string(status.code) + "\n" + Roff(status.meaning) + "\n";
    page += ".SH FILES\n.TP\n.I Ostrel.ini, Ports.ini, Dwl.trc, Exit.trc\n"
            "in $OSTREL_HOME when set, else beside a program run from its build tree, else in "
            "$XDG_CONFIG_HOME/ostrel (~/.config/ostrel)\n";
    page += ".SH EXAMPLES\n";
    for (const UsageExample& example : kExamples)
        page += ".TP\n.B " + Roff(example.command) + "\n" + Roff(example.meaning) + "\n";
    return page;
}

}  // namespace ostrel
