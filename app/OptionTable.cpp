/*
 * Holds the option table and the lookups over it. FindOption returns rows, GroupTitle turns a
 * row's group into its heading, and the Is... functions sort names into help, version and purpose.
 * Names are compared whole and case-sensitively throughout. The table is constant and lives as
 * long as the program, so the rows and views handed out stay valid.
 */
#include "app/OptionTable.h"

#include "app/CommandLineParser.h"

#include <algorithm>
#include <array>

#include "app/JournalCommand.h"

namespace ostrel {
namespace {

using enum OptionValue;
using enum OptionGroup;

// In the order the options are applied to the settings.
constexpr OptionSpec kOptions[] = {
    {"-r", Decimal, "RATE", Rates, "serial rate of the download in bits per second (setting \"Rate\")"},
    {"-BIN", Text, "FILE", Files, "the binary or binary package (.bin, .qpb) to download"},
    {"-PATH", Text, "DIR", Files, "working directory of bare file names; \".\" is the program's directory"},
    {"-e", Text, "FILE[;FILE...]", Files, "EEPROM parameter files (.e2p), in this order"},
    {"-RAM", Text, "FILE", Files, "download FILE into external RAM instead of flash"},
    {"-INTRAM", Text, "FILE", Files, "download FILE into internal RAM instead of flash"},
    {"-L", Hexadecimal, "ADDRESS", Files, "download start address, hexadecimal (0x optional)"},
    {"-NoWarnings", Flag, "", Behaviour, "start without asking the start warnings"},
    {"-Reset", Flag, "", Behaviour, "reset the module after the download"},
    {"-EraseAll", Flag, "", Erase, "erase the whole flash (calibration data is lost)"},
    {"-EraseObj", Flag, "", Erase, "erase the flash objects before downloading"},
    {"-Verify", Flag, "", Behaviour,
     "after the download, check or read back the flash and fail when it differs from the files (setting \"Verify after "
     "download\")"},
    {"-C", Decimal, "N", Ports, "download on COM1 to COMN at once and write Dwl.trc and Exit.trc"},
    {"-Ports", Text, "LIST", Ports,
     "download on exactly these ports at once: COMn, device paths, rfc2217:// URLs or patterns such as "
     "'/dev/serial/by-id/usb-Maker_*', separated by commas"},
    {"-Station", Decimal, "N", Ports,
     "flash modules one after another on each port of the run (-COM, -C or -Ports), N per port (0: until stopped); "
     "starts by itself. With -Embedding, each client's job waits for its module to leave, and the client's next "
     "start on that port says it left"},
    {"-COM", Text, "PORT", Ports, "the port of a single download: COMn, a device path or rfc2217://host:port"},
    {"-FullPathFile", Text, "PATH", Files, "open a file by its path: its extension says which list it joins"},
    {"-AutoStart", Flag, "", Behaviour, "start the download at once"},
    {"-AutoQuit", Flag, "", Behaviour, "end the program after the download (not after an abort)"},
    {"-Beep", Flag, "", Behaviour, "beep when a download ends"},
    {"-NoBanner", Flag, "", Behaviour, "do not show the start-up banner"},
    {"-LeaveLatencyAlone", Flag, "", Behaviour,
     "leave a serial adapter's latency timer as it is (setting \"Leave Latency Alone\")"},
    {"-Normal", Flag, "", Window, "show the window normally"},
    {"-Minimize", Flag, "", Window, "start with the window minimised"},
    {"-Hide", Flag, "", Window, "start with the window hidden"},
    {"-Embedding", Flag, "", Window, "serve automation clients on the session bus"},
    {"-regserver", Flag, "", Window, "register the automation service, then end"},
    {"-unregserver", Flag, "", Window, "unregister the automation service, then end"},
    {"-Console", Flag, "", Console, "run without windows even when a display is available"},
    {kStrictOption, Flag, "", Console, "end with status 2 on any warning about the command line"},
    {kSaveSettingsOption, Flag, "", Console, "save this run's options into Ostrel.ini"},
    {kJsonOption, Flag, "", Console, "write JSON Lines events on stdout"},
    {kTimingOption, Flag, "", Console, "print each job's phases (time, bytes both ways) at the end"},
    {"-Journal", Text, "FILE", Journal, "keep the journal of the jobs in FILE instead of the usual place"},
    {"-NoJournal", Flag, "", Journal, "keep no journal of this run's jobs"},
    {kJournalCommand, Flag, "", Journal,
     "print the journal and end; with --last N, --since DATE, --port PORT, --failed, --csv or -Json"},
    {kListPortsOption, Flag, "", Console,
     "list the mapped ports and the serial devices found, with what the system says of them, and end (with -Json: one "
     "object per port)"},
    {"--help", Flag, "", Console, "show this text and end (also -h, -? and -help)"},
    {"--version", Flag, "", Console, "show the product name and version and end"},
    {"-h", Flag, "", Console, "the same as --help"},
    {"-?", Flag, "", Console, "the same as --help"},
    {"-help", Flag, "", Console, "the same as --help"},
};

struct GroupName {
    OptionGroup group;
    std::string_view title;
};

// GroupTitle searches these entries by group, so their order does not matter to it. A new
// OptionGroup needs an entry here: without one the code still compiles and its heading is empty.
constexpr GroupName kGroupTitles[] = {
    {Ports, "Ports"},     {Files, "Files"},          {Erase, "Erase"},
    {Rates, "Rates"},     {Behaviour, "Behaviour"},  {Window, "Window and automation"},
    {Journal, "Journal"}, {Console, "Console only"},
};

}  // namespace

// The span covers the table itself, not a copy, and keeps its order, which is the order the
// options are applied in.
std::span<const OptionSpec> Options() { return kOptions; }

// Passes ostrel's own table to the general overload below, so both share one rule for matching.
const OptionSpec* FindOption(std::string_view name) { return FindOption(kOptions, name); }

// The result points into the caller's table, so that table must outlive it. If a name stood in two
// rows, the first would be found. Example: "-BIN" finds its row, while "-bin" gives null.
const OptionSpec* FindOption(std::span<const OptionSpec> table, std::string_view name) {
    const auto row = std::find_if(table.begin(), table.end(), [&](const OptionSpec& o) { return o.name == name; });
    // The end iterator must not be dereferenced, so a name without a row becomes null here and
    // callers have to test for it.
    return row == table.end() ? nullptr : &*row;
}

std::string_view GroupTitle(OptionGroup group) {
    for (const GroupName& entry : kGroupTitles)
        if (entry.group == group) return entry.title;
    // Reached only for a group that has no entry in kGroupTitles.
    return "";
}

// The four spellings are also rows of kOptions. A further spelling has to be added in both places:
// the row makes it a known option, this test makes it mean help.
bool IsHelpOption(std::string_view name) { return name == "--help" || name == "-h" || name == "-?" || name == "-help"; }

bool IsVersionOption(std::string_view name) { return name == "--version"; }

// Compares with kPurposeOptions alone and does not look into the option table, so a new purpose
// option needs an entry there besides its row. Example: "-SaveSettings" gives true, "-Json" gives
// false.
bool IsPurposeOption(std::string_view name) {
    for (std::string_view purpose : kPurposeOptions)
        if (name == purpose) return true;
    return false;
}

// One purpose option among the given ones is enough, whatever stands beside it. Only the names
// count; the values given with them are not looked at.
bool HasPurposeOption(const CommandLineParser& commandLine) {
    for (const auto& [name, values] : commandLine.All())
        if (IsPurposeOption(name)) return true;
    return false;
}

// `why` goes into the middle of the sentence, so it should be a clause without a full stop, as
// kNoStartOption is. With the program "ostrel" the line ends in "start one with -AutoStart (ostrel
// -COM COM1 -BIN fw.bin -AutoStart) or -C N". No line break is added; that is left to the caller.
std::string NoDownloadLine(std::string_view program, const std::string& why) {
    return "No download was started: " + why + "; start one with -AutoStart (" + std::string(program) +
           " -COM COM1 -BIN fw.bin -AutoStart) or -C N";
}

}  // namespace ostrel
