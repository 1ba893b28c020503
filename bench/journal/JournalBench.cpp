// What a journal row costs a job: the time of one Append (its own
// transaction, as a job's end writes it) and the bytes the file grows by,
// for rows like those a download writes, and the time to read them back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "journal/Journal.h"

namespace {

namespace fs = std::filesystem;

ostrel::JournalRow TypicalRow(int i) {
    ostrel::JournalRow row;
    row.startedAt = "2027-01-03T10:00:00.000Z";
    row.endedAt = "2027-01-03T10:00:52.313Z";
    row.host = "line-2-station-4";
    row.program = "ostrel";
    row.version = "1.0.0.1";
    row.port = "COM" + std::to_string(i % 64 + 1);
    row.device = "/dev/serial/by-id/usb-Maker_USB_UART_A1B2C3" + std::to_string(i % 64) + "-if00-port0";
    row.origin = "station";
    row.flashName = "K5 32M";
    row.flashId = 0x00890018;
    row.flashSize = 4 << 20;
    row.ramSize = 1 << 20;
    row.files = {{"/srv/fw/release-7.3/firmware.qpb", 4194432, std::string(64, 'e')},
                 {"/srv/fw/release-7.3/params.e2p", 1873, std::string(64, 'f')}};
    row.rate = "921600";
    row.message = "Process successful";
    row.resultLine = "Process successful";
    row.verified = true;
    row.bytesSent = 4210000;
    row.elapsedSeconds = 52.313;
    row.stationIndex = i;
    return row;
}

fs::path Scratch() {
    return fs::temp_directory_path() / ("ostrel-bench-journal-" + std::to_string(::getpid()) + ".sqlite");
}

void RemoveJournal(const fs::path& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
}

std::uintmax_t FileBytes(const fs::path& path) {
    std::uintmax_t bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
        std::error_code error;
        const auto size = fs::file_size(path.string() + suffix, error);
        if (!error) bytes += size;
    }
    return bytes;
}

void BM_AppendRow(benchmark::State& state) {
    const fs::path path = Scratch();
    RemoveJournal(path);
    int rows = 0;
    {
        auto journal = ostrel::Journal::OpenForWriting(path.string());
        for (auto _ : state) journal->Append(TypicalRow(rows++));
    }
    // Closing the last connection folds the write-ahead log into the file.
    state.counters["bytes_per_row"] = static_cast<double>(FileBytes(path)) / rows;
    RemoveJournal(path);
}
BENCHMARK(BM_AppendRow)->Unit(benchmark::kMicrosecond);

// A job's end opens its journal once per run; this is the cost of a run
// that writes a single row.
void BM_OpenAndAppendOne(benchmark::State& state) {
    const fs::path path = Scratch();
    RemoveJournal(path);
    int rows = 0;
    for (auto _ : state) ostrel::Journal::OpenForWriting(path.string())->Append(TypicalRow(rows++));
    RemoveJournal(path);
}
BENCHMARK(BM_OpenAndAppendOne)->Unit(benchmark::kMicrosecond);

void BM_ReadLastHundred(benchmark::State& state) {
    const fs::path path = Scratch();
    RemoveJournal(path);
    {
        auto journal = ostrel::Journal::OpenForWriting(path.string());
        for (int i = 0; i < state.range(0); ++i) journal->Append(TypicalRow(i));
    }
    const auto reader = ostrel::Journal::OpenForReading(path.string());
    for (auto _ : state) benchmark::DoNotOptimize(reader->Read({.last = 100}));
    RemoveJournal(path);
}
BENCHMARK(BM_ReadLastHundred)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
