// End-to-end classic downloads through ostrel-classic into a simulated
// module that paces the line at 115200 bit/s: a plain binary and a
// compressed .qpb of 4 MiB each (or the size given as the first argument).
// For each: the end-to-end time against the time the line itself needs for
// the bytes both ways (10 bits a byte), and the host CPU per MiB.
//
//   bench_classic [BYTES]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

constexpr int kRate = 115200;
constexpr std::size_t kPlainChunk = 1560;
constexpr std::size_t kCompressedChunk = 1024;

struct Figures {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;
};

std::string Noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::mt19937 random(7);
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A header of version 0x102 (compressed), the inflated size and load
// address 0, then the zlib stream.
std::string Compressed(const std::string& payload) {
    uLongf length = compressBound(payload.size());
    std::string packed(length, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(payload.data()),
              payload.size(), Z_DEFAULT_COMPRESSION);
    packed.resize(length);
    std::string file(128, '\0');
    file[0] = 'Q', file[1] = 'X', file[2] = 0x02, file[3] = 0x01;
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<char>(payload.size() >> (8 * i));
    return file + packed;
}

Figures Run(const ostrel::test::TempDir& home, const std::string& binary) {
    const std::string homeVariable = "OSTREL_HOME=" + home.path().string();
    std::vector<std::string> args{OSTREL_CLASSIC_PATH,   "-Console", "-COM", "COM1",      "-r",
                                  std::to_string(kRate), "-BIN",     binary, "-AutoStart"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> env{const_cast<char*>(homeVariable.c_str())};
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    Figures figures;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return figures;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return figures;
}

// The bytes of the image's data frames both ways: 'R', data and check out,
// one answer back per frame.
double LineSeconds(std::size_t dataBytes, std::size_t chunk) {
    const std::size_t frames = (dataBytes + chunk - 1) / chunk;
    return static_cast<double>(dataBytes + 3 * frames) * 10.0 / kRate;
}

void Report(const char* what, std::size_t fileBytes, std::size_t dataBytes, std::size_t chunk, const Figures& f) {
    const double line = LineSeconds(dataBytes, chunk);
    std::printf("%-18s %9zu bytes  exit %d  end-to-end %8.1f s  line %8.1f s  ratio %.3f  host CPU %.3f s/MiB\n", what,
                fileBytes, f.status, f.seconds, line, f.seconds / line,
                f.cpuSeconds / (static_cast<double>(fileBytes) / (1 << 20)));
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = argc > 1 ? std::stoul(argv[1]) : (4u << 20);
    const std::string payload = Noise(size);
    struct Case {
        const char* what;
        std::string name;
        std::string file;
        std::size_t chunk;
    } cases[] = {{"plain .bin", "image.bin", payload, kPlainChunk},
                 {"compressed .qpb", "image.qpb", Compressed(payload), kCompressedChunk}};
    for (const Case& c : cases) {
        ostrel::test::TempDir home("bench-classic");
        home.write(c.name, c.file);
        home.write("Ostrel.ini", "[Download]\nWorking Dir=" + home.path().string() + "\n[Advanced]\nCPU Type=1\n");
        ostrel::test::SimProcess sim({"--personality", "classic-rom", "--line-rate", "--flash-size", "16M"});
        home.write("Ports.ini", "[Ports]\nCOM1=" + sim.url() + "\n");
        const Figures figures = Run(home, c.name);
        const std::size_t data = c.chunk == kPlainChunk ? c.file.size() : c.file.size() - 128;
        Report(c.what, c.file.size(), data, c.chunk, figures);
    }
    return 0;
}
