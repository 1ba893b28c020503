// Whole downloads through the ostrel program into simulated modules.
//
// BM_LineRateDownload: a 4 MiB binary at 115200 and 460800 bit/s (the top
// rate of the family-8 boot ROM) with the simulator pacing the line; the
// figure is the end-to-end time against the time the line itself needs for
// the image's bytes (10 bits each).
// BM_SimultaneousDownloads: "-C 16" on 16 simulated modules, reporting the
// total time and the host CPU time of the ostrel process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

constexpr std::size_t kImageBytes = 4u << 20;

// Modules that boot from their ROM, take the builtin downloader, and boot
// again after the download's reset.
std::vector<std::string> SimArguments(std::vector<std::string> extra) {
    std::vector<std::string> args{"--personality", "boot-rom", "--after-reset", "boot-rom", "--family", "8",
                                  "--builtins", OSTREL_BUILTINS, "--flash-size", "8M"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

struct RunFigures {
    bool succeeded = false;
    double seconds = 0;
    double cpuSeconds = 0;
    std::string errors;
};

// A module directory with the builtin archive, the port map and the image.
class Home {
public:
    explicit Home(const std::vector<std::string>& urls) {
        std::filesystem::create_symlink(OSTREL_BUILTINS, dir_.file("builtins.qpf"));
        std::string map = "[Ports]\n";
        for (std::size_t i = 0; i < urls.size(); ++i) map += "COM" + std::to_string(i + 1) + "=" + urls[i] + "\n";
        dir_.write("Ports.ini", map);
        std::string image(kImageBytes, '\0');
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 31 + (i >> 12));
        dir_.write("image.bin", image);
    }
    std::string path() const { return dir_.path().string(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    ostrel::test::TempDir dir_{"bench-download"};
};

RunFigures RunOstrel(const Home& home, std::vector<std::string> args, std::size_t expectedSuccesses) {
    args.insert(args.begin(), {OSTREL_PROGRAM, "-Console", "-NoBanner", "-NoWarnings", "-PATH", home.path(),
                               "-BIN", "image.bin"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"OSTREL_HOME=" + home.path()};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("OSTREL_", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string log = home.file("ostrel.log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    RunFigures figures;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return figures;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.errors = ostrel::test::TempDir::read(log);
    std::size_t successes = 0;
    for (std::size_t at = 0; (at = figures.errors.find("] Process successful", at)) != std::string::npos; ++at)
        ++successes;
    figures.succeeded = successes == expectedSuccesses;
    return figures;
}

void BM_LineRateDownload(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    ostrel::test::SimProcess sim(SimArguments({"--line-rate"}));
    Home home({sim.url(0)});
    double total = 0;
    for (auto _ : state) {
        const RunFigures run = RunOstrel(home, {"-COM", "COM1", "-r", std::to_string(rate), "-AutoStart"}, 1);
        if (!run.succeeded) {
            state.SkipWithError(("the download did not succeed: " + run.errors.substr(0, 400)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        total += run.seconds;
    }
    const double lineSeconds = static_cast<double>(kImageBytes) * 10.0 / rate;
    const double average = total / static_cast<double>(state.iterations());
    state.counters["line_s"] = lineSeconds;
    state.counters["end_to_end_s"] = average;
    state.counters["ratio"] = average / lineSeconds;
}
BENCHMARK(BM_LineRateDownload)->Arg(115200)->Arg(460800)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void BM_SimultaneousDownloads(benchmark::State& state) {
    constexpr int kPorts = 16;
    ostrel::test::SimProcess sim(SimArguments({"--count", std::to_string(kPorts)}));
    std::vector<std::string> urls;
    for (int i = 0; i < kPorts; ++i) urls.push_back(sim.url(static_cast<std::size_t>(i)));
    Home home(urls);
    for (auto _ : state) {
        const RunFigures run = RunOstrel(home, {"-r", "460800", "-C", std::to_string(kPorts)}, kPorts);
        if (!run.succeeded) {
            state.SkipWithError(("not every download succeeded: " + run.errors.substr(0, 400)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["total_s"] = run.seconds;
        state.counters["host_cpu_s"] = run.cpuSeconds;
    }
}
BENCHMARK(BM_SimultaneousDownloads)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
