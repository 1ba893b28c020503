// Parses and encodes a 1 MiB EEPROM parameter file held in memory, in both
// formats mixed, and reports the throughput in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/eeprom/cvEepromParameterSink.h"
#include "formats/eeprom/cvEepromParser.h"

namespace {

// Adds up the size of the encoded data instead of sending it anywhere, so the time measured is
// that of parsing and encoding.
class CountingSink : public ostrel::cvEepromParameterSink {
public:
    void program(const ostrel::cvEepromParameter& parameter) override { bytes += parameter.data().size(); }
    std::size_t bytes = 0;
};

// Repeats whole blocks until the text reaches 1 MiB, so it ends on a complete parameter and is
// longer than 1 MiB by less than one block.
std::string MebibyteFile() {
    const std::string block =
        "// power ramp\n"
        "WNewEParamPwRamp\n"
        "1 2 3 4 5   1 2 3 4 5   1 2 3 4 5\n"
        "1 2 3 4 5   1 2 3 4 5   1 2 3 4 5\n"
        "1 2 3 4 5   1 2 3 4 5   15 15 15 4095 255\n"
        "WSettings\n"
        "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 first sixteen\n"
        "0x00011170\n"
        "WCalibration 0x2100 24 0\n"
        "0x12 0x34 255 0 %u8\n"
        "-1 -32768 32767 %s16 // signed\n"
        "70000 0xFFFFFFFF %u32\n"
        "Module A12  %ascii\n";
    std::string file;
    while (file.size() < (1u << 20)) file += block;
    return file;
}

void BM_ParseMebibyteFile(benchmark::State& state) {
    const std::string file = MebibyteFile();
    // The text is built once, outside the timed loop. Sink, factory and parser are new in each
    // pass, so none of them carries state over.
    for (auto _ : state) {
        CountingSink sink;
        ostrel::cvEepromSinkFactory factory(sink);
        ostrel::cvEepromParser parser({}, nullptr, factory);
        parser.parseText("bench.e2p", file);
        benchmark::DoNotOptimize(sink.bytes);
    }
    // Counts the real length of the text, which the rounding up to a whole block makes slightly
    // more than 1 MiB.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.SetLabel("1 MiB file");
}
BENCHMARK(BM_ParseMebibyteFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
