// Arbitrary bytes as a customization file, as the classic customization
// step reads it, with a module that places and accepts every block.
#include <cstddef>
#include <cstdint>
#include <fstream>

#include "classic/engine/ClassicCustomizationStep.h"
#include "core/Diagnostics.h"
#include "fuzz/classic/ClassicFuzzModule.h"
#include "tests/support/FakeLine.h"

// Writes the input to a file, then runs the customization step on it against a scripted module, so
// the file's bytes are the only thing that varies between runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    // Being static, this comma expression runs once per process, so the sink is set on the first
    // input only.
    static const bool quiet = (SetDiagnosticSink([](std::string_view) {}), true);
    (void)quiet;
    const std::string dir = fuzz::FuzzDirectory();
    // Opening truncates, so nothing of a longer earlier input remains, and the temporary stream
    // closes at the end of the statement, before the step reads the file.
    std::ofstream(dir + "/input.cus", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto target = test::ClassicTarget();
    // Only the first byte of a write picks the answer; a write that matches no case gets none.
    target->onWrite = [](test::FakeTarget& t, const test::Bytes& bytes) {
        if (bytes[0] == 0xC0 || bytes[0] == 0xCC || bytes[0] == 0xCB)
            t.send({0x06, 0xC1, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00});
        // A write starting 0x54 0x5A is answered with 0xAB, any other starting 0x54 with 0xDA.
        if (bytes[0] == 0x54) t.send({bytes[1] == 0x5A ? std::uint8_t{0xAB} : std::uint8_t{0xDA}});
        if (bytes[0] == 0x52) t.send({0xD0});
        if (bytes[0] == 0xCF) t.send({0x06});
    };
    classic::ClassicJob job;
    job.workingDirectory = dir;
    job.customizationFiles = {"input.cus"};
    classic::ClassicJobFacts facts = classic::DeriveJobFacts(job);
    StopEvent stop;
    const classic::ClassicTimings timings = fuzz::ImmediateTimings();
    classic::CClassicPort port(std::make_unique<test::FakeLine>(target), stop, timings);
    port.open(115200);
    classic::ClassicJobState state;
    classic::ClassicSession session(job, facts, port, timings, state);
    classic::RunCustomizationStep(session);
    return 0;
}
