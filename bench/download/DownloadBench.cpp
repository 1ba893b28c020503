// Whole downloads through the ostrel program into ostrel-sim, with the time
// taken apart: the job's phases (its -Json result), and the simulator's
// session report (host turnaround, the module's own time, pacing lateness).
//
//   bench_download [--label NAME] [--json FILE] [--size MIB] [--ports-size MIB]
//                  [--rates R,R,...] [--ports N,N,...] [--latencies MS,MS,...]
//                  [--only line|ports|latency] [--paced-ports] [--ostrel PATH] [--sim PATH]
//                  [--no-report]
//
// line:    one module, line-rate pacing, at each rate (default 115200, 460800
//          and 921600; family 4, whose ROM takes them all), --size MiB (4);
//          the whole session against the line time of all its bytes plus
//          the module's own time (its work and its quiet timer).
// ports:   N modules at once (default 1, 16, 64), no pacing, 921600 bit/s,
//          --ports-size MiB each (4): host CPU seconds per MiB, peak RSS;
//          with --paced-ports at the line's pace, so that CPU seconds over
//          wall seconds are the cores the host needs at that rate.
// latency: one module at 921600 behind an adapter whose latency timer is
//          each of --latencies ms (default 1 and 16), --size MiB.
// --ostrel/--sim run other builds (an older one: add --no-report when its
// simulator has no --report). Markdown rows go to stdout, every figure to
// the --json file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

// POSIX leaves the declaration of environ to the program; RunOstrel copies the caller's
// environment from it.
extern char** environ;

namespace {

// What the command line can change. Parse overwrites the defaults in place, and Results keeps a
// reference to the same object, so the values must be final before the first run.
struct Options {
    std::string label = "after";
    std::string json;
    std::string ostrel = OSTREL_PROGRAM;
    std::string sim = OSTREL_SIM_PATH;
    bool simReport = true;
    bool pacedPorts = false;
    double sizeMiB = 4;
    double portsSizeMiB = 4;
    std::vector<long> rates{115200, 460800, 921600};
    std::vector<long> ports{1, 16, 64};
    std::vector<long> latencies{1, 16};
    // Empty runs all three measurements; otherwise main compares it with each kind's name.
    std::string only;
};

// The latency measurement runs at this rate too, not just the ports one.
constexpr long kPortsRate = 921600;
// Family 4's downloader runs its UART at 8N2: 11 bits on the line per byte.
constexpr double kBitsPerByte = 11;

// The number after "name": in a JSON text, 0 when it is missing.
double Field(const std::string& json, const std::string& name) {
    // The key is matched with its quotes and colon, so "seconds" does not hit "moduleSeconds". The
    // first match in the text counts, and no blank may stand before the colon.
    const auto at = json.find("\"" + name + "\":");
    // The 3 stands for two quotes and the colon: for "code" the number starts 7 characters after
    // the match. strtod stops at the comma or brace that follows.
    return at == std::string::npos ? 0 : std::strtod(json.c_str() + at + name.size() + 3, nullptr);
}

// The object that follows "name": (without nested objects).
std::string Member(const std::string& json, const std::string& name) {
    // The returned text starts at the key, not at the brace. Field can search it as it is, but a
    // caller that wants the bare object has to cut the key off, as Latency does.
    const auto at = json.find("\"" + name + "\":{");
    if (at == std::string::npos) return {};
    return json.substr(at, json.find('}', at) - at + 1);
}

// One phase of a job. The byte counts are doubles because Field returns one and they go straight
// into the line time calculation.
struct Phase {
    std::string name;
    double seconds = 0, sent = 0, received = 0;
};

// Cuts the phase objects out of a result line one by one, in the order they are listed. A result
// without a phase list gives an empty vector, which Line shows as dashes and Latency as 0 seconds.
std::vector<Phase> PhasesOf(const std::string& result) {
    std::vector<Phase> phases;
    const auto list = result.find("\"phases\":[");
    if (list == std::string::npos) return phases;
    // The phase objects are flat, so the next opening brace after this one starts the next phase.
    for (auto at = result.find('{', list); at != std::string::npos; at = result.find('{', at + 1)) {
        const std::string object = result.substr(at, result.find('}', at) - at + 1);
        // 8 is the length of the key, its colon and the value's opening quote. In
        // {"name":"stream"} the key is found at 1, the value starts at 9 and its closing quote is
        // at 15, which gives the 6 letters of stream.
        const auto name = object.find("\"name\":\"") + 8;
        phases.push_back({object.substr(name, object.find('"', name) - name), Field(object, "seconds"),
                          Field(object, "sent"), Field(object, "received")});
    }
    return phases;
}

// What one run of the ostrel program left behind. The CPU time and the peak memory are those of
// that process alone, without the simulator's share.
struct Run {
    // Stays -1 when the program could not be started, and is -1 too when a signal ended it, so
    // neither passes for a clean exit.
    int status = -1;
    double seconds = 0, cpuSeconds = 0, rssMiB = 0;
    std::vector<std::string> results;   // the -Json result lines
    std::vector<std::string> sessions;  // the simulator's report lines
    std::string errors;
};

// A module directory with the builtin archive, the port map and the image.
class Home {
public:
    // The position of a URL decides its port name: urls[0] becomes COM1, which the runs with a
    // single module name in their -COM option.
    Home(const std::vector<std::string>& urls, double imageMiB) {
        std::filesystem::create_symlink(OSTREL_BUILTINS, dir_.file("builtins.qpf"));
        std::string map = "[Ports]\n";
        for (std::size_t i = 0; i < urls.size(); ++i) map += "COM" + std::to_string(i + 1) + "=" + urls[i] + "\n";
        dir_.write("Ports.ini", map);
        // The size may be a fraction: 0.5 MiB gives 524288 bytes.
        std::string image(static_cast<std::size_t>(imageMiB * (1 << 20)), '\0');
        // i * 31 alone repeats every 256 bytes, so i >> 12 adds one for each 4 KiB block to make
        // neighbouring blocks differ. Byte 1 is 31, byte 256 is 0 like byte 0, and byte 4096 is 1.
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 31 + (i >> 12));
        dir_.write("image.bin", image);
    }
    std::string path() const { return dir_.path().string(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    // Holds the run's output files as well, so the Home has to live until RunOstrel has read them
    // back.
    ostrel::test::TempDir dir_{"bench-download"};
};

// Picks whole lines out of a text, in order and without their line ends. Download passes "{" to
// take every JSON line of the session report.
std::vector<std::string> Lines(const std::string& text, const std::string& containing) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(containing) != std::string::npos) lines.push_back(line);
    return lines;
}

// Starts the program, waits for it to end and gathers its figures. args is taken by value because
// the options common to all runs are put in front of it here.
Run RunOstrel(const Options& options, const Home& home, std::vector<std::string> args) {
    args.insert(args.begin(), {options.ostrel, "-Console", "-NoBanner", "-NoWarnings", "-PATH", home.path(), "-BIN",
                               "image.bin", "-Json"});
    // posix_spawn wants arrays of char pointers closed by a null. They point into the strings of
    // args, which must not be changed from here on, since growth could move them.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The program sees the temporary home and none of the caller's own OSTREL_ variables, so
    // settings in the shell cannot alter a run and OSTREL_HOME cannot appear twice. All other
    // variables pass through.
    std::vector<std::string> env{"OSTREL_HOME=" + home.path()};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("OSTREL_", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The output goes to files rather than pipes: this process only waits, and a child writing to
    // a full pipe that nobody reads would block for good.
    const std::string out = home.file("ostrel.out"), log = home.file("ostrel.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A read from standard input meets the end of the file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Run run;
    // Taken before the spawn, so the wall time includes the program's start and its exit as well
    // as the download.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn returns the error number itself, with 0 for success. It does not search PATH, so
    // options.ostrel has to be a path to the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    // wait4 gives the usage of this one child. The totals getrusage keeps for children would mix
    // in earlier runs and the simulators already waited for.
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // User and system time together: 1 s 250000 us of user time and 500000 us of system time make
    // 1.75 s.
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux counts ru_maxrss in KiB, so 20480 becomes 20 MiB.
    run.rssMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Only the result events are kept, one expected for each job; Succeeded counts them against
    // the number of modules.
    run.results = Lines(ostrel::test::TempDir::read(out), "\"event\":\"result\"");
    run.errors = ostrel::test::TempDir::read(log);
    return run;
}

// Simulated modules of family 4, booting again after the download's reset.
Run Download(const Options& options, std::size_t modules, double imageMiB, std::vector<std::string> simExtra,
             std::vector<std::string> ostrelArgs) {
    // Declared before the simulator so that it is destroyed after it, and the report's directory
    // outlasts the process writing there.
    ostrel::test::TempDir reports("bench-report");
    std::vector<std::string> simArgs{"--personality", "boot-rom", "--after-reset", "boot-rom",
                                     "--family",      "4",        "--builtins",    OSTREL_BUILTINS,
                                     "--flash-size",  "8M",       "--count",       std::to_string(modules)};
    // Without a report the sessions stay empty, and the figures that depend on them come out as 0,
    // as dashes or as null.
    if (options.simReport) simArgs.insert(simArgs.end(), {"--report", reports.file("sessions.jsonl")});
    simArgs.insert(simArgs.end(), simExtra.begin(), simExtra.end());
    ostrel::test::SimProcess sim(simArgs, std::chrono::seconds(20), options.sim);
    std::vector<std::string> urls;
    // The order of the modules is kept, so module i is reached through port COM i + 1.
    for (std::size_t i = 0; i < modules; ++i) urls.push_back(sim.url(i));
    Home home(urls, imageMiB);
    Run run = RunOstrel(options, home, std::move(ostrelArgs));
    // The simulator has to be stopped before its report is read, so that the session lines are
    // complete.
    sim.stop();
    if (options.simReport) run.sessions = Lines(ostrel::test::TempDir::read(reports.file("sessions.jsonl")), "{");
    return run;
}

// A run counts only when the program exited with 0 and the result lines with code 0 number exactly
// one per job: 15 of them for 16 modules are a failure. A failure prints at most the first 2000
// characters of the program's error output.
bool Succeeded(const Run& run, std::size_t jobs) {
    std::size_t ok = 0;
    for (const std::string& result : run.results) ok += Field(result, "code") == 0 ? 1 : 0;
    if (run.status != 0 || ok != jobs) std::cerr << "bench_download: a run failed:\n" << run.errors.substr(0, 2000);
    return run.status == 0 && ok == jobs;
}

// Formats with a fixed number of decimals, so 2.5 with two decimals gives 2.50. snprintf cuts the
// text at 31 characters rather than overrun the buffer.
std::string Fixed(double value, int decimals = 3) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Turns each run into table rows and one JSON object as it finishes, and holds them all until
// Print, so that the rows of one kind come out together under one header. main hands over only
// runs that passed Succeeded.
class Results {
public:
    explicit Results(const Options& options) : options_(options) {}

    // Adds one row to the line table, one per phase to the phase table, and one to the session
    // table if the report has the figures for it.
    void Line(long rate, const Run& run) {
        const double imageBytes = options_.sizeMiB * (1 << 20);
        // The least time the image alone needs on the line: 4 MiB at 921600 bit/s are 4194304 * 11
        // / 921600, about 50.06 s.
        const double imageLine = imageBytes * kBitsPerByte / static_cast<double>(rate);
        std::string row = "| " + options_.label + " | " + std::to_string(rate) + " | " + Fixed(run.seconds, 2) + " | " +
                          Fixed(imageLine, 2) + " | " + Fixed(run.seconds / imageLine) + " | ";
        std::string json = "{\"kind\":\"line\",\"label\":\"" + options_.label + "\",\"rate\":" + std::to_string(rate) +
                           ",\"mib\":" + Fixed(options_.sizeMiB, 2) + ",\"seconds\":" + Fixed(run.seconds) +
                           ",\"imageLineSeconds\":" + Fixed(imageLine) + ",\"cpuSeconds\":" + Fixed(run.cpuSeconds) +
                           ",\"rssMiB\":" + Fixed(run.rssMiB, 1);
        const std::vector<Phase> phases = run.results.empty() ? std::vector<Phase>{} : PhasesOf(run.results.front());
        const std::string session = run.sessions.empty() ? std::string() : run.sessions.front();
        // With no session this is empty too, and each Field read from it gives 0.
        const std::string stream = Member(session, "streamTurnaround");
        for (const Phase& phase : phases) {
            if (phase.name != "stream") continue;
            // Uses the bytes the phase really moved, both ways, so protocol overhead is part of
            // the line time here, unlike in imageLine.
            const double line = (phase.sent + phase.received) * kBitsPerByte / static_cast<double>(rate);
            const double module = Field(session, "moduleSeconds");
            const double host = Field(stream, "totalMs") / 1000;
            // The percentage sets the host's turnaround against the line time: 0.5 s over 50 s is
            // 1.00 %. The last ratio is 1 when the stream took no longer than the line and the
            // module needed.
            row += Fixed(phase.seconds, 2) + " | " + Fixed(line, 2) + " | " + Fixed(module, 2) + " | " +
                   Fixed(Field(session, "pacingLateSeconds"), 3) + " | " + Fixed(host, 3) + " (" +
                   Fixed(100 * host / line, 2) + " %) | " + Fixed(Field(stream, "medianMs")) + " / " +
                   Fixed(Field(stream, "p99Ms")) + " / " + Fixed(Field(stream, "maxMs")) + " | " +
                   Fixed(phase.seconds / (line + module)) + " | ";
            json += ",\"streamSeconds\":" + Fixed(phase.seconds) + ",\"streamLineSeconds\":" + Fixed(line) +
                    ",\"moduleSeconds\":" + Fixed(module) + ",\"hostTurnaroundSeconds\":" + Fixed(host);
        }
        // Fills the same seven cells the stream phase would have, so the row keeps the header's
        // columns. The turnaround comes from the simulator, so it can still be shown when the
        // result lists no phases.
        if (phases.empty())
            row += "– | – | – | – | – | " +
                   (stream.empty() ? "–"
                                   : Fixed(Field(stream, "medianMs")) + " / " + Fixed(Field(stream, "p99Ms")) + " / " +
                                         Fixed(Field(stream, "maxMs"))) +
                   " | – | ";
        row += Fixed(run.cpuSeconds, 2) + " | " + Fixed(run.rssMiB, 1) + " |";
        lineRows_.push_back(row);
        // No report, or one without this figure, adds no row to the session table.
        if (session.find("\"lineSeconds\"") != std::string::npos) {
            // The whole session: every byte at the rate it went at, and the
            // module's own time (its work and its quiet timer).
            const double line = Field(session, "lineSeconds");
            const double module = Field(session, "moduleSeconds");
            const double quiet = Field(session, "quietSeconds");
            // The time the session cannot go below. With 50 s of line, 2 s of module work and 0.1
            // s of quiet time it is 52.1 s, and a run of 53.14 s shows as 1.020.
            const double floor = line + module + quiet;
            sessionRows_.push_back("| " + options_.label + " | " + std::to_string(rate) + " | " +
                                   Fixed(run.seconds, 2) + " | " + Fixed(Field(session, "seconds"), 2) + " | " +
                                   Fixed(line, 2) + " | " + Fixed(module, 2) + " | " + Fixed(quiet, 3) + " | " +
                                   Fixed(run.seconds / floor) + " | " + Fixed(Field(session, "seconds") / floor) +
                                   " |");
            json += ",\"sessionLineSeconds\":" + Fixed(line) + ",\"quietSeconds\":" + Fixed(quiet);
        }
        for (const Phase& phase : phases)
            phaseRows_.push_back("| " + std::to_string(rate) + " | " + phase.name + " | " + Fixed(phase.seconds) +
                                 " | " + Fixed(phase.sent, 0) + " | " + Fixed(phase.received, 0) + " |");
        // Both lines go in verbatim as nested objects, without quotes, so each has to be one
        // complete JSON value. The last brace closes the object opened at the top of this method.
        json += ",\"result\":" + (run.results.empty() ? std::string("null") : run.results.front()) +
                ",\"session\":" + (session.empty() ? std::string("null") : session) + "}";
        json_.push_back(json);
    }

    void Ports(long ports, const Run& run) {
        // All modules together: 16 ports with 4 MiB each are 64 MiB, so 3.2 s of CPU time come to
        // 0.05 s per MiB.
        const double mib = options_.portsSizeMiB * static_cast<double>(ports);
        // CPU seconds over wall seconds give the cores in use: 12 s of CPU time in a run of 60 s
        // are 0.2 cores.
        portRows_.push_back("| " + options_.label + " | " + std::to_string(ports) + " | " +
                            Fixed(options_.portsSizeMiB, 2) + " | " + (options_.pacedPorts ? "paced" : "unpaced") +
                            " | " + Fixed(run.seconds, 2) + " | " + Fixed(run.cpuSeconds, 2) + " | " +
                            Fixed(run.cpuSeconds / run.seconds, 3) + " | " + Fixed(run.cpuSeconds / mib, 4) + " | " +
                            Fixed(run.rssMiB, 1) + " |");
        json_.push_back(
            "{\"kind\":\"ports\",\"label\":\"" + options_.label + "\",\"ports\":" + std::to_string(ports) +
            ",\"mibEach\":" + Fixed(options_.portsSizeMiB, 2) +
            ",\"paced\":" + (options_.pacedPorts ? "true" : "false") + ",\"rate\":" + std::to_string(kPortsRate) +
            ",\"seconds\":" + Fixed(run.seconds) + ",\"cpuSeconds\":" + Fixed(run.cpuSeconds) +
            ",\"cpuSecondsPerMiB\":" + Fixed(run.cpuSeconds / mib, 5) + ",\"rssMiB\":" + Fixed(run.rssMiB, 1) + "}");
    }

    void Latency(long latency, const Run& run) {
        const std::vector<Phase> phases = run.results.empty() ? std::vector<Phase>{} : PhasesOf(run.results.front());
        // Stays 0 when the result lists no stream phase.
        double stream = 0;
        for (const Phase& phase : phases)
            if (phase.name == "stream") stream = phase.seconds;
        const std::string turnaround = run.sessions.empty() ? "" : Member(run.sessions.front(), "streamTurnaround");
        latencyRows_.push_back("| " + options_.label + " | " + std::to_string(latency) + " | " +
                               Fixed(options_.sizeMiB, 2) + " | " + Fixed(run.seconds, 2) + " | " + Fixed(stream, 2) +
                               " | " + Fixed(Field(turnaround, "medianMs")) + " |");
        // The key is written here, so the copy of it that Member leaves in front of the object is
        // cut off at the brace.
        json_.push_back("{\"kind\":\"latency\",\"label\":\"" + options_.label +
                        "\",\"adapterLatencyMs\":" + std::to_string(latency) +
                        ",\"mib\":" + Fixed(options_.sizeMiB, 2) + ",\"seconds\":" + Fixed(run.seconds) +
                        ",\"streamSeconds\":" + Fixed(stream) + ",\"streamTurnaround\":" +
                        (turnaround.empty() ? std::string("null") : turnaround.substr(turnaround.find('{'))) + "}");
    }

    // Writes a table only if it has rows, and the JSON file only if one was named; an existing
    // file is replaced.
    void Print() const {
        if (!lineRows_.empty()) {
            // The cells must match the rows Line builds, in number and order. A new column needs a
            // change in the header, in its dash row, in the row itself and in the dashes Line
            // writes when there are no phases.
            std::cout
                << "\n| build | bit/s | end to end s | image line s | ratio | stream s | stream line s | module s "
                   "| sim pacing late s | host turnaround s (of line) | turnaround median / p99 / max ms "
                   "| stream / (line + module) | CPU s | peak RSS MiB "
                   "|\n|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
            for (const auto& row : lineRows_) std::cout << row << "\n";
        }
        if (!sessionRows_.empty()) {
            std::cout << "\n| build | bit/s | end to end s | session s | session line s | module s | module quiet s "
                         "| end to end / (line + module) | session / (line + module) "
                         "|\n|---|---|---|---|---|---|---|---|---|\n";
            for (const auto& row : sessionRows_) std::cout << row << "\n";
        }
        if (!phaseRows_.empty()) {
            std::cout << "\n| bit/s | phase | s | sent | received |\n|---|---|---|---|---|\n";
            for (const auto& row : phaseRows_) std::cout << row << "\n";
        }
        if (!portRows_.empty()) {
            std::cout << "\n| build | ports | MiB each | line | wall s | CPU s | cores (CPU / wall) | CPU s per MiB "
                         "| peak RSS MiB |\n|---|---|---|---|---|---|---|---|---|\n";
            for (const auto& row : portRows_) std::cout << row << "\n";
        }
        if (!latencyRows_.empty()) {
            std::cout << "\n| build | adapter latency ms | MiB | end to end s | stream s | turnaround median ms |\n"
                         "|---|---|---|---|---|---|\n";
            for (const auto& row : latencyRows_) std::cout << row << "\n";
        }
        if (options_.json.empty()) return;
        std::ofstream out(options_.json);
        out << "[\n";
        // JSON allows no comma after the last element, so only the objects before it get one.
        for (std::size_t i = 0; i < json_.size(); ++i) out << json_[i] << (i + 1 < json_.size() ? ",\n" : "\n");
        out << "]\n";
    }

private:
    // Refers to the object in main, which has to outlive this one.
    const Options& options_;
    std::vector<std::string> lineRows_, sessionRows_, phaseRows_, portRows_, latencyRows_, json_;
};

// Splits at the commas: "1,16,64" gives 1, 16 and 64. An empty text gives an empty list, and the
// measurement that loops over it makes no runs.
std::vector<long> NumberList(const std::string& text) {
    std::vector<long> numbers;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) numbers.push_back(std::stol(item));
    return numbers;
}

// Returns false for an unknown name or a missing value; options read before that point have
// already been stored. When an option is repeated, the last one counts.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // The two options without a value are handled first, because everything below takes the
        // next argument as its value.
        if (name == "--no-report") {
            o.simReport = false;
            continue;
        }
        if (name == "--paced-ports") {
            o.pacedPorts = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (name == "--label")
            o.label = value;
        else if (name == "--json")
            o.json = value;
        else if (name == "--ostrel")
            o.ostrel = value;
        else if (name == "--sim")
            o.sim = value;
        else if (name == "--size")
            o.sizeMiB = std::stod(value);
        else if (name == "--ports-size")
            o.portsSizeMiB = std::stod(value);
        else if (name == "--rates")
            o.rates = NumberList(value);
        else if (name == "--ports")
            o.ports = NumberList(value);
        else if (name == "--latencies")
            o.latencies = NumberList(value);
        else if (name == "--only")
            o.only = value;
        else
            return false;
    }
    return true;
}

}  // namespace

// Makes the runs one after another, so they do not compete for the processor. Exits with 2 for a
// bad command line, 1 if a run failed and 0 otherwise.
int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        std::cerr << "usage: see the top of bench/download/DownloadBench.cpp\n";
        return 2;
    }
    Results results(options);
    bool ok = true;
    auto wanted = [&](const char* kind) { return options.only.empty() || options.only == kind; };
    if (wanted("line")) {
        for (const long rate : options.rates) {
            const Run run = Download(options, 1, options.sizeMiB, {"--line-rate"},
                                     {"-COM", "COM1", "-r", std::to_string(rate), "-AutoStart"});
            // Succeeded stands first so that it is called, and reports, for every run. ok stays
            // false after a failure: later runs are still made, but add no rows.
            if ((ok = Succeeded(run, 1) && ok)) results.Line(rate, run);
        }
    }
    if (wanted("ports")) {
        for (const long ports : options.ports) {
            const Run run =
                Download(options, static_cast<std::size_t>(ports), options.portsSizeMiB,
                         options.pacedPorts ? std::vector<std::string>{"--line-rate"} : std::vector<std::string>{},
                         {"-r", std::to_string(kPortsRate), "-C", std::to_string(ports)});
            if ((ok = Succeeded(run, static_cast<std::size_t>(ports)) && ok)) results.Ports(ports, run);
        }
    }
    if (wanted("latency")) {
        for (const long latency : options.latencies) {
            const Run run =
                Download(options, 1, options.sizeMiB, {"--line-rate", "--adapter-latency", std::to_string(latency)},
                         {"-COM", "COM1", "-r", std::to_string(kPortsRate), "-AutoStart"});
            if ((ok = Succeeded(run, 1) && ok)) results.Latency(latency, run);
        }
    }
    // Reached after failures too, so the rows gathered before them are not lost.
    results.Print();
    return ok ? 0 : 1;
}
