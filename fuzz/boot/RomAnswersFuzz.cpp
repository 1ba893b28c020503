// Arbitrary answers of a boot ROM: every boot protocol must end in a result
// or one of the engine's failures, whatever the module sends. The first byte
// picks the family and the placement, the rest is what the module answers.
#include <cstddef>
#include <cstdint>

#include "core/Exceptions.h"
#include "link/boot/BootSequence.h"
#include "link/boot/ProgramSource.h"
#include "tests/unit/link/FakeLink.h"

namespace {

struct NoPauses : ostrel::BootEnvironment {
    void sleep(int) override {}
};

constexpr ostrel::CpuFamily kFamilies[] = {1, 2, 3, 4, 5, 7, 8, 10, 11, 12};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using namespace ostrel;
    auto target = std::make_shared<test::FakeTarget>();
    target->send(test::Bytes(data + 1, data + size));
    cvSerialPort port(std::make_unique<test::FakeLine>(target), "COM1", 115200);
    if (!port.open()) return 0;
    NoPauses environment;
    const CpuFamily family = kFamilies[data[0] % std::size(kFamilies)];
    const std::uint8_t program[100] = {1, 2, 3};
    try {
        auto method = CreateBootMethod(family, port, environment, 460800);
        method->selectRam((data[0] & 0x80) != 0);
        if (method->connect() && method->setSpeed(460800)) {
            ProgramSource source(program);
            method->sendProgram(source);
            method->finish();
        }
    } catch (const cvBaseException&) {
        // A failure the job reports: fine.
    }
    return 0;
}
