// Whole classic jobs against ostrel-sim over RFC 2217: the job's files in a
// temporary directory, the simulated module (on a clean line, or on one
// that corrupts bytes on their way to the module), the job thread run to its
// end, and the module's output files.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "classic/engine/CDownloadThread.h"
#include "classic/engine/ClassicBoot.h"
#include "serial/SerialLineFactory.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WideClassicTimings.h"

namespace ostrel::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Pattern(std::size_t size, std::uint8_t seed = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
    return bytes;
}

// A binary package whose data are the zlib stream of the payload.
inline Bytes Compressed(const Bytes& payload, std::uint32_t loadAddress, std::uint16_t version = 0x102) {
    uLongf length = compressBound(payload.size());
    Bytes packed(length);
    compress2(packed.data(), &length, payload.data(), payload.size(), Z_BEST_COMPRESSION);
    packed.resize(length);
    Bytes file(128, 0);
    file[0] = 'Q', file[1] = 'X', file[2] = static_cast<std::uint8_t>(version), file[3] = version >> 8;
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(payload.size() >> (8 * i));
    for (int i = 0; i < 4; ++i) file[32 + i] = static_cast<std::uint8_t>(loadAddress >> (8 * i));
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

inline Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t count) {
    if (at >= bytes.size()) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + count)));
}

class ClassicJobFixture : public ::testing::Test {
public:
    ClassicJobFixture() {
        job.workingDirectory = dir.path().string();
        for (int type = 1; type <= 3; ++type) {
            programs.write(classic::RamDownloaderName(type), "classic RAM downloader stand-in " + std::to_string(type));
        }
    }

    std::string file(const std::string& name, const Bytes& bytes) {
        return dir.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Starts the module with its options, corrupting the given bytes (counted
    // from 1) on their way from the host to the module.
    void startSim(std::vector<std::string> options, const std::vector<int>& corruptedBytes = {}) {
        options.insert(options.begin(), {"--output-dir", outputs.path().string()});
        for (int byte : corruptedBytes)
            options.insert(options.end(), {"--fault", "corrupt-rx@byte=" + std::to_string(byte)});
        sim = std::make_unique<SimProcess>(options);
    }

    void prepareThread(classic::CDownloadThread& thread) {
        const std::string url = sim->url();
        thread.setJob(job);
        thread.setTimings(timings);
        thread.setProgramDirectory(programs.path().string());
        thread.setLineFactory([url](const std::string&) { return MakeSerialLine(url); });
    }

    // Runs the job to its end on this thread.
    classic::ClassicJobView runJob() {
        classic::CDownloadThread thread;
        prepareThread(thread);
        thread.run();
        return thread.view();
    }

    // Ends the module and reads one of its output files.
    std::string output(const std::string& name) {
        sim->stop();
        return TempDir::read(outputs.file("module0." + name));
    }
    // Waits until the module's log holds a text: a job that ends without an
    // answer from the module (a program started in RAM) can end before the
    // module has read its last bytes.
    bool logEventually(const std::string& text) {
        for (int i = 0; i < 400; ++i) {
            sim->requestOutputs();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (TempDir::read(outputs.file("module0.commands.txt")).find(text) != std::string::npos) return true;
        }
        return false;
    }
    Bytes flash() {
        const std::string text = output("flash.bin");
        return Bytes(text.begin(), text.end());
    }

    TempDir dir{"classic-job"};
    TempDir programs{"classic-programs"};
    TempDir outputs{"classic-sim"};
    classic::ClassicJob job;
    classic::ClassicTimings timings = WideClassicTimings();
    std::unique_ptr<SimProcess> sim;
};

}  // namespace ostrel::test
