#include "classic/app/ClassicOptionTable.h"

#include <vector>

#include "app/HelpText.h"
#include "app/JournalCommand.h"

namespace ostrel::classic {
namespace {

using enum OptionValue;
using enum OptionGroup;

// The options in the order they apply; every one not in kOwnRows means
// here what it means in ostrel.
constexpr std::string_view kNames[] = {
    "-r",
    "-BIN",
    "-PATH",
    "-e",
    "-RAM",
    "-L",
    "-Reset",
    "-EraseAll",
    "-EraseObj",
    "-C",
    "-Ports",
    "-Station",
    "-COM",
    "-FullPathFile",
    "-AutoStart",
    "-AutoQuit",
    "-Beep",
    "-NoBanner",
    "-Normal",
    "-Minimize",
    "-Hide",
    "-Console",
    kServeOption,
    kStrictOption,
    kSaveSettingsOption,
    kJsonOption,
    "-Journal",
    "-NoJournal",
    kJournalCommand,
    kListPortsOption,
    "--help",
    "--version",
    "-h",
    "-?",
    "-help",
};

// A row here wins over a shared row of the same name, but it reaches the table only if its name is
// also in kNames.
constexpr OptionSpec kOwnRows[] = {
    {"-e", Text, "FILE", Files, "the EEPROM parameter file (.e2p); the whole value is one file name"},
    {kServeOption, Flag, "", Console, "serve remote-control clients on the session bus until SIGINT or SIGTERM"},
};

std::vector<OptionSpec> BuildTable() {
    std::vector<OptionSpec> table;
    for (std::string_view name : kNames) {
        const OptionSpec* own = FindOption(kOwnRows, name);
        // "-e" takes its row from kOwnRows, "-r" from the shared table. The shared result is
        // dereferenced unchecked, so a new name needs a row in one of the two.
        table.push_back(own ? *own : *FindOption(name));
    }
    return table;
}

constexpr const char* kSummary =
    "Installs firmware into the older cellular modules over a serial line. Without a display, or with\n"
    "-Console, it runs on the terminal. Options override Ostrel.ini (see Files) for this run; the\n"
    "CPU type, upload and Send FF are set in Ostrel.ini only. Option names are case-sensitive.\n"
    "A download starts with -AutoStart (or AutoStart in Ostrel.ini) or -C.\n";

constexpr FileLocation kFiles[] = {
    {"Ostrel.ini, Ports.ini, Dwl.trc, Exit.trc",
     "in $OSTREL_HOME when set, else beside a program run from its build tree, else in "
     "$XDG_CONFIG_HOME/ostrel-classic (~/.config/ostrel-classic)"},
    {"dwlcpu1.bin, dwlcpu2.bin, dwlcpu3.bin, Splash.bmp",
     "from that same configuration directory when it holds dwlcpu1.bin (the module maker's own RAM programs), "
     "else beside the program, else the installed ones in <prefix>/share/ostrel/classic "
     "(/usr/share/ostrel/classic from the package)"},
    {"help/",
     "the one in that configuration directory when there is one, else the installed one in "
     "<prefix>/share/ostrel/classic"},
};

constexpr UsageExample kExamples[] = {
    {"ostrel-classic -Console -COM COM1 -BIN firmware.bin -AutoStart", "download one binary into the module on COM1"},
    {"ostrel-classic -Console -C 4 -PATH /srv/fw -BIN firmware.qpb -e params.e2p -Strict -Json",
     "download on COM1 to COM4 at once, refusing a doubtful command line, with JSON events on stdout"},
};

}  // namespace

std::span<const OptionSpec> ClassicOptions() {
    // Built on the first call and kept until the program ends, so the returned span stays valid
    // for callers that hold on to it.
    static const std::vector<OptionSpec> table = BuildTable();
    return table;
}

ProgramUsage ClassicUsage() {
    return {"ostrel-classic", "install firmware into the older cellular modules over a serial line",
            kSummary,         ClassicOptions(),
            kExamples,        kFiles};
}

std::string ClassicUsageText() { return UsageText(ClassicUsage()); }

}  // namespace ostrel::classic
