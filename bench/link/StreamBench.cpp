// Streams 8 MiB through the link into the simulated module (no line-rate
// pacing), so the figures are the host's own cost: throughput in MiB/s and
// the host process's CPU time per MiB.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <memory>

#include "link/command/cvCommandChannel.h"
#include "link/command/cvStreamSender.h"
#include "link/frame/Checks.h"
#include "link/frame/cvTargetLink.h"
#include "tests/support/SimProcess.h"

namespace ostrel {
namespace {

constexpr std::size_t kStreamSize = 8u << 20;

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<std::uint8_t> InitBlock(std::uint32_t size) {
    std::vector<std::uint8_t> block(16);
    PutBigEndian32(block.data(), 4);  // a file with a header
    PutBigEndian32(block.data() + 4, size);
    PutBigEndian32(block.data() + 8, 0);   // start address
    PutBigEndian32(block.data() + 12, 0);  // medium: the flash
    return block;
}

void BM_StreamIntoSimulatedFlash(benchmark::State& state) {
    test::SimProcess sim({"--flash-size", "16M"});
    std::atomic<std::int32_t> sent{0};
    cvTargetLink link(sim.url(), 115200, sent);
    cvCommandChannel channel(link);
    std::vector<std::uint8_t> data(kStreamSize);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + (i >> 11));

    double cpuSeconds = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        channel.execute(cvCodeCommand(0x20, InitBlock(kStreamSize)));
        MemoryByteSource source(data.data(), data.size());
        cvStreamSender(link, source).send();
        channel.sendRawAndReceive(nullptr, 0);
        cpuSeconds += ProcessCpuSeconds() - cpuStart;
    }
    const double mebibytes = static_cast<double>(kStreamSize) / (1 << 20);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamSize));
    state.counters["MiB/s"] =
        benchmark::Counter(mebibytes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["host_cpu_ms_per_MiB"] = 1000.0 * cpuSeconds / (mebibytes * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StreamIntoSimulatedFlash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
