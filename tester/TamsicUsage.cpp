#include "tester/TamsicUsage.h"

#include <string_view>

#include "core/RoffText.h"

namespace ostrel::tamsic {
namespace {

struct Entry {
    std::string_view name;
    std::string_view meaning;
};

constexpr std::string_view kSummary =
    "Opens a serial port of the port map (Ports.ini) and sends AT commands to a modem at the press\n"
    "of a button, showing the answers. The window needs a display.\n";

constexpr Entry kOptions[] = {
    {"--help", "show this text and end (also -h)"},
    {"--version", "show the program's name and version and end"},
};

constexpr Entry kFiles[] = {
    {"Ports.ini",
     "the port map of ostrel: in $OSTREL_HOME when set, else beside a program run from its build tree, "
     "else in $XDG_CONFIG_HOME/ostrel (~/.config/ostrel)"},
    {"serial_err.txt", "every failing step of the port, in $XDG_STATE_HOME/tamsic (~/.local/state/tamsic)"},
};

}  // namespace

std::string UsageText() {
    std::string text = "Usage: tamsic [--help | --version]\n" + std::string(kSummary) + "\nOptions:\n";
    for (const Entry& option : kOptions)
        text += "  " + std::string(option.name) + "  " + std::string(option.meaning) + "\n";
    text += "\nFiles:\n";
    for (const Entry& file : kFiles)
        text += "  " + std::string(file.name) + "\n      " + std::string(file.meaning) + "\n";
    return text;
}

std::string ManPage(const std::string& version) {
    std::string page = ".TH TAMSIC 1 \"\" \"tamsic " + Roff(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\ntamsic \\- send AT commands to a modem over a serial line\n";
    page += ".SH SYNOPSIS\n.B tamsic\n[\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR]\n";
    page += ".SH DESCRIPTION\n" + Roff(kSummary);
    page += ".SH OPTIONS\n";
    for (const Entry& option : kOptions) page += ".TP\n.B " + Roff(option.name) + "\n" + Roff(option.meaning) + "\n";
    page += ".SH FILES\n";
    for (const Entry& file : kFiles) page += ".TP\n.I " + Roff(file.name) + "\n" + Roff(file.meaning) + "\n";
    return page;
}

}  // namespace ostrel::tamsic
