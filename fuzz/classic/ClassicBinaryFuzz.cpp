// Arbitrary bytes as a binary file of a classic job: its header as the
// start validation, the start frame and the programming step read it, and
// its data sent as data frames (compressed data is sent as it is, never
// inflated by the host).
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "classic/engine/ClassicFlashWriter.h"
#include "classic/engine/ClassicStartFrame.h"
#include "classic/engine/ClassicStartValidation.h"
#include "core/Diagnostics.h"
#include "fuzz/classic/ClassicFuzzModule.h"
#include "tests/support/FakeLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    static const bool quiet = (SetDiagnosticSink([](std::string_view) {}), true);
    (void)quiet;
    const std::string dir = fuzz::FuzzDirectory();
    std::ofstream(dir + "/input.qpb", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    classic::ClassicJob job;
    job.workingDirectory = dir;
    job.binaries = {"input.qpb"};
    classic::ValidateStart(job);
    job.binaries = {"input.qpb", "fw.bin"};
    classic::ValidateStart(job);
    classic::ClassicJobFacts facts = classic::DeriveJobFacts(job);
    classic::BuildStartFrame(job, facts, 1);
    job.binaries = {"input.qpb"};
    facts = classic::DeriveJobFacts(job);
    classic::BuildStartFrame(job, facts, 1);

    auto target = test::ClassicTarget();
    target->onWrite = [](test::FakeTarget& t, const test::Bytes& bytes) {
        if (bytes[0] == 0x54) t.send({0xDA});
        if (bytes[0] == 0x52) t.send({0xD0});
    };
    StopEvent stop;
    const classic::ClassicTimings timings = fuzz::ImmediateTimings();
    classic::CClassicPort port(std::make_unique<test::FakeLine>(target), stop, timings);
    port.open(115200);
    classic::ClassicJobState state;
    classic::ClassicSession session(job, facts, port, timings, state);
    session.flashSizeBytes = 16u << 20;
    classic::ClassicFlashWriter(session).programFile("input.qpb", 0);
    return 0;
}
