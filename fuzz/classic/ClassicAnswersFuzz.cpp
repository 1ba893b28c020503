// Feeds arbitrary bytes to a whole classic job as the module's answers:
// after each write of the host, the next input byte says how many of the
// following bytes the module sends. The first byte picks the job (a plain
// binary with EEPROM and customization files, three binaries, an upload, a
// Linden external-RAM load). Every run must end with a code and close.
#include <cstddef>
#include <cstdint>

#include "classic/engine/CDownloadThread.h"
#include "core/Diagnostics.h"
#include "fuzz/classic/ClassicFuzzModule.h"
#include "tests/support/FakeLine.h"

namespace {

ostrel::classic::ClassicJob JobFor(std::uint8_t kind) {
    ostrel::classic::ClassicJob job;
    job.workingDirectory = ostrel::fuzz::FuzzDirectory();
    job.tryNumber = 3;
    switch (kind % 4) {
        case 0:
            job.binaries = {"fw.bin"};
            job.eepromFiles = {"p.e2p"};
            job.customizationFiles = {"c.cus"};
            break;
        case 1: job.binaries = {"fw.bin", "p.e2p", "c.cus"}; break;
        case 2:
            job.upload = true;
            job.uploadDirectory = job.workingDirectory;
            job.uploadFileName = "up.bin";
            job.uploadSize = 300;
            break;
        default:
            job.binaries = {"fw.bin"};
            job.cpuType = 2;
            job.downloadPlace = ostrel::classic::DownloadPlace::ExternalRam;
            break;
    }
    return job;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    static const bool quiet = (SetDiagnosticSink([](std::string_view) {}), true);
    (void)quiet;
    if (size == 0) return 0;
    auto target = test::ClassicTarget();
    std::size_t at = 1;
    target->onWrite = [&](test::FakeTarget& t, const test::Bytes&) {
        if (at >= size) return;
        const std::size_t wanted = data[at++];
        const std::size_t n = std::min(wanted, size - at);
        t.send(test::Bytes(data + at, data + at + n));
        at += n;
    };
    classic::CDownloadThread thread;
    thread.setJob(JobFor(data[0]));
    thread.setTimings(fuzz::ImmediateTimings());
    thread.setProgramDirectory(fuzz::FuzzDirectory());
    thread.setProgramVersion(std::array<std::uint8_t, 3>{1, 0, 0});
    thread.setRandomSeed(1);
    thread.setLineFactory([target](const std::string&) { return std::make_unique<test::FakeLine>(target); });
    thread.run();
    return 0;
}
