// Any bytes as a package archive: opening and reading its "control" member
// either succeeds or raises cvIOException, never anything worse.
#include "MemoryFile.h"
#include "engine/base/Exceptions.h"
#include "package/archive/Sources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    const fuzz::MemoryFile input(data, size);
    try {
        const auto control = OpenSource("control", input.path());
        char buffer[4096];
        std::uint64_t total = 0;
        while (!control->atEnd()) total += control->read(buffer, sizeof buffer);
        if (total != control->size()) std::abort();
    } catch (const cvIOException&) {
    }
    return 0;
}
