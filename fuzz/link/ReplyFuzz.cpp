// Feeds arbitrary bytes to the host as the module's side of the line: a
// command reply, a frame and a stream's answers. Every outcome must be a
// value or one of the engine's exceptions.
#include <cstddef>
#include <cstdint>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/command/cvCommandChannel.h"
#include "link/command/cvStreamSender.h"
#include "tests/unit/link/FakeLink.h"

namespace {

template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const ostrel::cvBaseException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    static const bool quiet = (SetDiagnosticSink([](std::string_view) {}), true);
    (void)quiet;
    if (size == 0) return 0;
    const std::uint8_t mode = data[0] % 3;
    test::FakeLink f;
    f.target->send(test::Bytes(data + 1, data + size));
    // The bytes stay through handshakes for what follows them.
    f.target->keepInputOnPurge = true;
    Guarded([&] {
        if (mode == 0) {
            cvCommandChannel channel(f.link);
            channel.sendRawAndReceive(nullptr, 0);
        } else if (mode == 1) {
            std::uint8_t buffer[256];
            int length = 0;
            f.link.receiveFrame(buffer, sizeof buffer, length, 100);
        } else {
            const std::uint8_t payload[100] = {};
            MemoryByteSource source(payload, sizeof payload);
            cvStreamSender(f.link, source).send();
        }
    });
    return 0;
}
