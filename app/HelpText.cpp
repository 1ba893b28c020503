#include "app/HelpText.h"

#include <algorithm>
#include <cctype>

#include "app/OptionTable.h"
#include "core/RoffText.h"

namespace ostrel {
namespace {

constexpr const char* kSummary =
    "Installs firmware into a cellular module over a serial line. Without a display, or with -Console,\n"
    "it runs on the terminal. Options override Ostrel.ini for this run; upload and the CPU type are\n"
    "set in Ostrel.ini only. Option names are case-sensitive.\n";

constexpr OptionGroup kGroupOrder[] = {OptionGroup::Ports,   OptionGroup::Files,     OptionGroup::Erase,
                                       OptionGroup::Rates,   OptionGroup::Behaviour, OptionGroup::Window,
                                       OptionGroup::Journal, OptionGroup::Console};

struct ExitStatus {
    const char* code;
    const char* meaning;
};
constexpr ExitStatus kExitStatuses[] = {
    {"0", "every download succeeded"},
    {"1", "a download failed"},
    {"2", "the command line or a file is wrong, or the run starts no download: nothing was sent to a module"},
    {"130", "Ctrl-C stopped the run (143: SIGTERM), after its jobs reported"},
};

constexpr FileLocation kFiles[] = {
    {"Ostrel.ini, Ports.ini, Dwl.trc, Exit.trc",
     "in $OSTREL_HOME when set, else beside a program run from its build tree, else in "
     "$XDG_CONFIG_HOME/ostrel (~/.config/ostrel)"},
    {"builtins.qpf, help/",
     "the one in that same configuration directory when there is one (the module maker's own), else the "
     "installed one in <prefix>/share/ostrel (/usr/share/ostrel from the package)"},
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

ProgramUsage OstrelUsage() {
    return {"ostrel", "install firmware into a cellular module over a serial line", kSummary, Options(), kExamples,
            kFiles};
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

}  // namespace

std::string UsageText() { return UsageText(OstrelUsage()); }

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
            text +=
                "  " + synopsis + std::string(column - synopsis.size() + 2, ' ') + std::string(option.meaning) + "\n";
        }
    }
    text += "\nExit status without windows:\n";
    for (const ExitStatus& status : kExitStatuses)
        text += "  " + std::string(status.code) + "  " + status.meaning + "\n";
    text += "\nFiles:\n";
    for (const FileLocation& file : usage.files)
        text += "  " + std::string(file.names) + "\n      " + std::string(file.where) + "\n";
    text += "\nExamples:\n";
    for (const UsageExample& example : usage.examples)
        text += "  " + std::string(example.command) + "\n      " + std::string(example.meaning) + "\n";
    return text;
}

std::string VersionText(const VersionInfo& version) {
    return version.productName + " " + version.productVersion + "\n";
}

std::string ManPage(const VersionInfo& version) { return ManPage(OstrelUsage(), version); }

std::string ManPage(const ProgramUsage& usage, const VersionInfo& version) {
    const std::string program(usage.program);
    std::string page = ".TH " + Roff(Upper(program)) + " 1 \"\" \"" +
                       Roff(version.productName + " " + version.productVersion) + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + Roff(program) + " \\- " + Roff(usage.whatIs) + "\n";
    page += ".SH SYNOPSIS\n.B " + Roff(program) + "\n[\\fIOPTION\\fR [\\fIVALUE\\fR]]...\n";
    page += ".SH DESCRIPTION\n" + Roff(usage.summary);
    for (OptionGroup group : kGroupOrder) {
        page += ".SS " + Roff(GroupTitle(group)) + "\n";
        for (const OptionSpec& option : usage.options) {
            if (option.group != group) continue;
            page += ".TP\n.B " + Roff(option.name);
            if (!option.valueName.empty()) page += " \\fI" + Roff(option.valueName) + "\\fR";
            page += "\n" + Roff(option.meaning) + "\n";
        }
    }
    page += ".SH EXIT STATUS\n";
    for (const ExitStatus& status : kExitStatuses)
        page += ".TP\n.B " + std::string(status.code) + "\n" + Roff(status.meaning) + "\n";
    page += ".SH FILES\n";
    for (const FileLocation& file : usage.files) page += ".TP\n.I " + Roff(file.names) + "\n" + Roff(file.where) + "\n";
    page += ".SH EXAMPLES\n";
    for (const UsageExample& example : usage.examples)
        page += ".TP\n.B " + Roff(example.command) + "\n" + Roff(example.meaning) + "\n";
    return page;
}

}  // namespace ostrel
