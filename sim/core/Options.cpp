/*
 * Turns the command line into one checked ModuleConfig per simulated module and prints the
 * matching help. parseOptions walks the arguments once, handles the program-wide options itself
 * and passes the others to an entry of the moduleOptions table or, failing that, to the settings
 * of a personality option. The modules are checked after the walk, because some limits depend on
 * two options that may come in either order. helpText reads the same table and the personality
 * registry, so an entry added there is both parsed and documented; manPage wraps that text in
 * roff.
 */
#include "sim/core/Options.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "sim/core/PersonalityRegistry.h"

namespace ostrel::sim {

// Base 0 makes strtoull read a 0x prefix as hexadecimal and a leading 0 as octal, so "010" is 8.
// What follows the digits must be nothing or a single K or M in either case: "512K" leaves the
// suffix "K", and 512 << 10 gives 524288. value may be overwritten even when the result is false,
// so a caller must not use it then.
bool parseSize(const std::string& text, std::uint64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    const std::string suffix(end);
    if (suffix == "K" || suffix == "k") {
        value <<= 10;
    } else if (suffix == "M" || suffix == "m") {
        value <<= 20;
    } else if (!suffix.empty()) {
        return false;
    }
    // strtoull accepts a minus sign and wraps the result to unsigned, so without this test "-1"
    // would come out as the largest 64-bit number.
    return text[0] != '-';
}

namespace {

using Apply = std::function<bool(ModuleConfig&, const std::string&, std::string&)>;

// out changes only on success, so a failed option leaves the earlier value in place. 4095M
// (4293918720) passes, while 4096M is 4294967296, one above the limit, and is refused. The message
// does not name the option; parseOptions puts the name in front.
bool size32(const std::string& text, std::uint32_t& out, std::string& error) {
    std::uint64_t value = 0;
    if (!parseSize(text, value) || value > 0xFFFFFFFFull) {
        error = "expected a size or number (like 4M, 512K, 0x1000), got \"" + text + "\"";
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// Splits at the first '=', so the value may itself contain one: "A=B=C" reports A with the text
// "B=C". An empty name is refused, an empty string value is not. Variables are appended without a
// look for duplicates, so a repeated name is stored twice.
bool variable(const std::string& text, bool integer, ModuleConfig& module, std::string& error) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "expected NAME=VALUE, got \"" + text + "\"";
        return false;
    }
    ModuleVariable v{text.substr(0, eq), integer, 0, text.substr(eq + 1)};
    if (integer) {
        char* end = nullptr;
        v.integer = std::strtoll(v.text.c_str(), &end, 0);
        // An empty value needs its own test: strtoll then stops at once on the terminating zero,
        // which looks just like a number read to its end. The second test refuses trailing
        // characters such as the "x" in "12x".
        if (v.text.empty() || *end != '\0') {
            error = "expected an integer value in \"" + text + "\"";
            return false;
        }
        // An integer variable carries its value in the integer field alone; the text served only
        // as input for the conversion.
        v.text.clear();
    }
    module.extraVariables.push_back(v);
    return true;
}

// The size is not compared with the flash here, because --flash-size may still follow on the
// command line; parseOptions does it once all options are known.
bool flashFile(const std::string& path, ModuleConfig& module, std::string& error) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    // On some platforms a directory can be opened as a stream and fails only when read, so the
    // file type is tested too. The overload taking ec reports a failed lookup as false instead of
    // throwing.
    if (!in || !std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read the flash image \"" + path + "\"";
        return false;
    }
    // The image is held through a shared pointer to constant bytes, so the copies of the
    // configuration made for --count and --module share one buffer instead of duplicating the
    // file.
    module.flashImage = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                          std::istreambuf_iterator<char>());
    module.flashFile = path;
    return true;
}

// The list replaces the previous one, whether built in or inherited from the defaults; it does not
// add to it. An empty text leaves no media at all, and an empty item, as in "1,,2", fails in
// size32. On failure the list is left cleared or partly filled.
bool mediaList(const std::string& text, ModuleConfig& module, std::string& error) {
    module.media.clear();
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        std::uint32_t medium = 0;
        if (!size32(item, medium, error)) return false;
        module.media.push_back(medium);
    }
    return true;
}

// Looks the name up while parsing, so a misspelt one is reported together with its option. The
// registrations must have run by then; they are static objects, set up before main in the usual
// case.
bool personality(const std::string& name, std::string& out, std::string& error) {
    if (PersonalityRegistry::instance().find(name) == nullptr) {
        error = "unknown personality \"" + name + "\"";
        return false;
    }
    out = name;
    return true;
}

// One row of the option table. name is written without the leading dashes, and an empty argument
// marks a flag: parseOptions then consumes no further word and calls apply with an empty text.
// apply returns false with a message that need not name the option.
struct ModuleOption {
    const char* name;
    const char* argument;
    const char* help;
    Apply apply;
};

// Built on the first call and constant afterwards, so the pointers findModuleOption returns into
// it stay valid. The order of the rows is the order in the help text.
const std::vector<ModuleOption>& moduleOptions() {
    static const std::vector<ModuleOption> options = {
        {"port", "N", "TCP port on 127.0.0.1; 0 (default) picks a free one; with --count, module i gets N+i",
         [](ModuleConfig& m, const std::string& v, std::string& e) {
             std::uint32_t port = 0;
             // The range is tested before the narrowing cast below, which would otherwise turn
             // 65536 into 0, the value that asks for a free port.
             if (!size32(v, port, e) || port > 65535) {
                 e = "expected a port number, got \"" + v + "\"";
                 return false;
             }
             m.port = static_cast<std::uint16_t>(port);
             return true;
         }},
        {"personality", "NAME", "what the module runs (default: downloader); see PERSONALITIES",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return personality(v, m.personality, e); }},
        {"after-reset", "NAME", "personality after a reset command (default: the same one, started afresh)",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return personality(v, m.afterReset, e); }},
        {"flash-size", "BYTES", "flash size (default 4M), reported as FLASH_SIZE",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return size32(v, m.flashSize, e); }},
        {"flash-file", "FILE",
         "start with the flash holding the bytes of FILE from address 0 (the rest erased, "
         "0xFF); FILE may not be larger than the flash",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return flashFile(v, m, e); }},
        {"flash-name", "TEXT", "flash name reported as FLASH_NAME (default \"SIMFLASH 32MBIT\")",
         [](ModuleConfig& m, const std::string& v, std::string&) {
             m.flashName = v;
             return true;
         }},
        {"flash-id", "N", "flash identifier reported as FLASH_ID (default 0x00890018)",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return size32(v, m.flashId, e); }},
        {"ram-size", "BYTES", "RAM size (default 1M), reported as RAM_SIZE; plugins are loaded into it",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return size32(v, m.ramSize, e); }},
        {"media", "LIST",
         "accepted medium identifiers, comma separated (default "
         "0,1,2,0x100,0x1000001,0x1000002,0x1000003,0xFFFFFFFF); identifiers from 0x1000000 "
         "(but 0xFFFFFFFF) are extension media with images of their own, the others the flash",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return mediaList(v, m, e); }},
        {"var-int", "NAME=N", "one more integer variable to report (repeatable)",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return variable(v, true, m, e); }},
        {"var-str", "NAME=TEXT", "one more string variable to report (repeatable)",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return variable(v, false, m, e); }},
        {"swap", "GAP_MS",
         "after each session that ended with the final reset the module leaves: its lines "
         "(DSR among them) drop at once and stay low for GAP_MS ms, counted again from each "
         "connection made meanwhile; then a fresh module of the same options arrives, its flash "
         "erased, reporting the string MODULE_SERIAL (\"1\", \"2\", ...)",
         [](ModuleConfig& m, const std::string& v, std::string& e) {
             std::uint32_t gap = 0;
             // size32 also takes its suffixes here, so "2K" means a gap of 2048 ms.
             if (!size32(v, gap, e)) return false;
             m.swapGapMs = gap;
             return true;
         }},
        {"line-rate", "", "pace the bytes of both directions at the baud rate the host set",
         [](ModuleConfig& m, const std::string&, std::string&) {
             // Flags can be switched on but no option switches them off, so one given before the
             // first --module holds for all modules.
             m.lineRate = true;
             return true;
         }},
        {"adapter-latency", "MS",
         "hold the bytes towards the host until the next MS ms tick, as a USB serial "
         "adapter's latency timer does (default 0: none)",
         [](ModuleConfig& m, const std::string& v, std::string& e) { return size32(v, m.adapterLatencyMs, e); }},
        {"no-dsr", "", "keep DSR low, as a line without it",
         [](ModuleConfig& m, const std::string&, std::string&) {
             m.noDsr = true;
             return true;
         }},
        {"silent-modem-lines", "", "never send modem-state notifications, as a server without them",
         [](ModuleConfig& m, const std::string&, std::string&) {
             m.silentModemLines = true;
             return true;
         }},
        {"corrupt-lowest-bit", "",
         "corruption faults flip the lowest bit of the byte (the worst case for XOR "
         "checks) instead of a random one",
         [](ModuleConfig& m, const std::string&, std::string&) {
             m.corruptLowestBit = true;
             return true;
         }},
        {"fault", "RULE", "inject a fault (repeatable); see FAULTS",
         [](ModuleConfig& m, const std::string& v, std::string& e) {
             auto rule = parseFaultRule(v, e);
             // Rules accumulate: a module started with --module keeps the rules copied from the
             // defaults and adds its own after them.
             if (rule) m.faults.push_back(*rule);
             return rule.has_value();
         }},
    };
    return options;
}

// A null result is not yet an error: parseOptions then tries the personality options. A row of
// this table therefore hides a personality option of the same name.
const ModuleOption* findModuleOption(const std::string& name) {
    for (const auto& option : moduleOptions()) {
        if (name == option.name) return &option;
    }
    return nullptr;
}

}  // namespace

// On false, options may already hold some of the program-wide values, but modules is untouched.
bool parseOptions(const std::vector<std::string>& arguments, SimOptions& options, std::string& error) {
    ModuleConfig defaults;
    std::vector<ModuleConfig> explicitModules;
    std::uint32_t count = 1;
    bool countGiven = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Chosen afresh for each argument, because --module appends to the vector and may move its
        // elements. Until the first --module the options go to defaults, afterwards to the newest
        // module.
        ModuleConfig& target = explicitModules.empty() ? defaults : explicitModules.back();
        // Takes the next word whatever it looks like, even one starting with "--", and moves i
        // past it. argument still refers to the option's own word, so messages name the right one.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = argument + ": missing value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (argument == "--help" || argument == "-h") {
            // Parsing goes on after this, so a faulty option elsewhere on the line still ends in
            // an error rather than the help text.
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--trace") {
            options.trace = true;
        } else if (argument == "--stepped-clock") {
            options.steppedClock = true;
        } else if (argument == "--output-dir") {
            if (!value(options.outputDirectory)) return false;
        } else if (argument == "--report") {
            if (!value(options.reportFile)) return false;
        } else if (argument == "--seed") {
            if (!value(text)) return false;
            if (!size32(text, options.seed, error)) {
                error = argument + ": " + error;
                return false;
            }
        } else if (argument == "--count") {
            // The fixed message replaces whatever value or size32 reported, so a missing number
            // and one out of range read the same.
            if (!value(text) || !size32(text, count, error) || count == 0 || count > 64) {
                error = argument + ": expected a number from 1 to 64";
                return false;
            }
            // Remembered apart from count, whose default is also 1, so that "--count 1" together
            // with --module is refused as well.
            countGiven = true;
        } else if (argument == "--module") {
            // Copies the defaults as they stand now. They cannot change later, since target no
            // longer refers to them once a module exists.
            explicitModules.push_back(defaults);
        } else if (argument.rfind("--", 0) == 0) {
            const std::string name = argument.substr(2);
            if (const ModuleOption* option = findModuleOption(name)) {
                if (*option->argument != '\0' && !value(text)) return false;
                if (!option->apply(target, text, error)) {
                    error = argument + ": " + error;
                    return false;
                }
            } else if (const PersonalityOption* extra = PersonalityRegistry::instance().findOption(name)) {
                if (!extra->argument.empty() && !value(text)) return false;
                // A flag appends an empty string, so its presence shows in the number of entries.
                // Repeated options keep all their values in order, and the personality's own check
                // has to judge them.
                target.settings[name].push_back(text);
            } else {
                error = "unknown option " + argument + " (see --help)";
                return false;
            }
        } else {
            error = "unexpected argument \"" + argument + "\" (see --help)";
            return false;
        }
    }
    // Returns before modules is filled, so a caller must look at help and version first.
    if (options.help || options.version) return true;
    if (countGiven && !explicitModules.empty()) {
        error = "--count cannot be combined with --module";
        return false;
    }
    if (explicitModules.empty()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            ModuleConfig module = defaults;
            // With --port 5000 and --count 3 the modules get 5000, 5001 and 5002. Port 0 stays 0
            // for all of them, so that each picks a free port instead of 0, 1 and 2.
            if (module.port != 0) module.port = static_cast<std::uint16_t>(module.port + i);
            explicitModules.push_back(module);
        }
    }
    for (std::size_t i = 0; i < explicitModules.size(); ++i) {
        explicitModules[i].index = static_cast<int>(i);
        const PersonalityInfo* info = PersonalityRegistry::instance().find(explicitModules[i].personality);
        // Names given as options were checked while parsing; this catches a default personality
        // that is not registered.
        if (info == nullptr) {
            error = "module " + std::to_string(i) + ": no personality \"" + explicitModules[i].personality + "\"";
            return false;
        }
        const ModuleConfig& module = explicitModules[i];
        // An image exactly as large as the flash fits; a shorter one leaves the rest erased.
        if (module.flashImage && module.flashImage->size() > module.flashSize) {
            error = "module " + std::to_string(i) + ": --flash-file \"" + module.flashFile + "\" holds " +
                    std::to_string(module.flashImage->size()) + " bytes, more than the flash size " +
                    std::to_string(module.flashSize);
            return false;
        }
        // The check is optional, and calling an empty std::function would throw. It sees the
        // finished settings and the index, but not the report file and output directory, which are
        // copied in below.
        if (info->check && !info->check(explicitModules[i], error)) {
            error = "module " + std::to_string(i) + ": " + error;
            return false;
        }
    }
    // These two are program-wide, so they are copied in last and reach all modules wherever they
    // stood on the command line.
    for (ModuleConfig& module : explicitModules) {
        module.reportFile = options.reportFile;
        module.outputDirectory = options.outputDirectory;
    }
    options.modules = std::move(explicitModules);
    return true;
}

std::string helpText() {
    std::ostringstream out;
    out << "Usage: ostrel-sim [OPTION]... [--module [OPTION]...]...\n"
           "Serves simulated cellular modules, each on its own RFC 2217 (Telnet COM-port control) port on\n"
           "127.0.0.1. When ready it prints one line per module to standard output:\n"
           "  ostrel-sim: module <index> listening on rfc2217://127.0.0.1:<port>\n"
           "Indexes count from 0. SIGTERM or SIGINT ends it after writing the output files; SIGUSR1 writes\n"
           "them at once.\n\n"
           "General options:\n"
           "  --help              show this text\n"
           "  --version           show the program's name and version\n"
           "  --output-dir DIR    on exit and on SIGUSR1 write, per module i, into DIR:\n"
           "                        module<i>.flash.bin       the whole flash image (erased bytes are 0xFF)\n"
           "                        module<i>.eeprom.txt      each EEPROM parameter received, in order, one\n"
           "                                                  line: <identifier, 8 hex digits> <data in hex>\n"
           "                        module<i>.commands.txt    each command the module ran, one line each\n"
           "                        module<i>.medium-<id>.bin the image of an extension medium (id: 8 hex digits)\n"
           "                      with --swap, each module k (from 0) of slot i also as module<i>-<k>.*,\n"
           "                      a leaving module's at once\n"
           "  --report FILE       append one JSON line per client session to FILE: module, seconds,\n"
           "                      fromHost and toHost (data bytes), lineSeconds (their line time at the\n"
           "                      rate in force, paced or not), moduleSeconds (emulated programming\n"
           "                      and erasing), quietSeconds (the quiet time before each CTS drop for\n"
           "                      a handshake), pacingLateSeconds, pacingLateMeanMs and\n"
           "                      pacingLateMaxMs (how late line-rate pacing let each burst's last\n"
           "                      byte go: in all, on average, at most), turnaround and streamTurnaround (the host's "
           "time from\n"
           "                      the module's last byte to its next byte, in all the session and in\n"
           "                      data streams: count, totalMs, medianMs, p99Ms, maxMs)\n"
           "  --trace             log what every module sees and does to standard error\n"
           "  --seed N            seed of the random faults (default 1)\n"
           "  --stepped-clock     time stands still until a line \"advance MS\" on standard input moves it;\n"
           "                      each is answered by \"ostrel-sim: clock at T ms\" on standard output\n"
           "  --count N           serve N modules built from the module options (default 1)\n"
           "  --module            start the options of one more module; options before the first --module\n"
           "                      are the defaults of every module\n\n"
           "Module options:\n";
    for (const auto& option : moduleOptions()) {
        std::string head =
            std::string("--") + option.name + (*option.argument ? std::string(" ") + option.argument : "");
        // Pads the head to 20 characters so that the help starts in one column: "--port N" has 8
        // and gets 12 spaces. A head of 20 or more gets a single space and pushes its help to the
        // right.
        out << "  " << head << std::string(head.size() < 20 ? 20 - head.size() : 1, ' ') << option.help << "\n";
    }
    out << "\nPERSONALITIES\n";
    // all() sorts by name, so the text does not depend on the order in which the personalities
    // registered.
    for (const auto* info : PersonalityRegistry::instance().all()) {
        out << "  " << info->name << ": " << info->summary << "\n";
        for (const auto& option : info->options) {
            std::string head = "--" + option.name + (option.argument.empty() ? "" : " " + option.argument);
            out << "    " << head << std::string(head.size() < 22 ? 22 - head.size() : 1, ' ') << option.help << "\n";
        }
    }
    out << "\nFAULTS\n"
           "  --fault ACTION@UNIT=N      hits the N-th unit (counting from 1)\n"
           "  --fault ACTION@UNIT=N+K    hits units N to N+K-1\n"
           "  --fault ACTION@UNIT=N+*    hits unit N and every later one\n"
           "  --fault ACTION@rate=P      hits each byte with probability P (see --seed)\n"
           "  Units: byte (data bytes on the line), frame (every frame or stream message the module takes\n"
           "  in, or for -tx actions every frame it sends), command (command frames), data (stream data\n"
           "  frames), size (stream frame-size messages), block (upload blocks the uploader sends). Repeats\n"
           "  count as new units.\n"
           "  Actions:\n";
    for (const auto& action : faultActions()) {
        std::string head = std::string(action.name) + " (" + action.units + ")";
        out << "    " << head << std::string(head.size() < 44 ? 44 - head.size() : 1, ' ') << action.help << "\n";
    }
    return out.str();
}

}  // namespace ostrel::sim

namespace ostrel::sim {

// The usage line becomes the synopsis; the rest is kept as it is laid out.
std::string manPage(const std::string& version) {
    std::string body;
    for (char c : helpText()) {
        // roff reads a backslash as the start of an escape and may set a bare '-' as a hyphen;
        // "--seed" therefore becomes "\-\-seed", which can be copied back into a shell.
        if (c == '\\' || c == '-') body += '\\';
        body += c;
    }
    std::string page = ".TH OSTREL\\-SIM 1 \"\" \"ostrel\\-sim " + version + "\" \"User Commands\"\n";
    page += ".SH NAME\nostrel\\-sim \\- simulated cellular modules on RFC 2217 ports\n";
    // .nf turns filling off, which keeps the line breaks of the help. No help line may start with
    // a dot or an apostrophe, as roff would take it for a request. The help must also end in a
    // newline, so that .fi starts a line of its own.
    page += ".SH DESCRIPTION\n.nf\n" + body + ".fi\n";
    return page;
}

}  // namespace ostrel::sim
