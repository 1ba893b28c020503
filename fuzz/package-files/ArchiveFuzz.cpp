// Bytes as a package archive: opening and reading its "control" member
// either succeeds with the declared size or raises cvIOException, never
// anything worse. Half of the inputs are taken as the archive itself; the
// other half build a valid archive and then damage it at chosen places, so
// that the damage reaches past the first signature checks.
#include <fstream>
#include <string>

#include "MemoryFile.h"
#include "core/Exceptions.h"
#include "package/archive/ArchiveWriter.h"
#include "package/archive/Sources.h"

namespace {

// Input: flags byte (bit 7 clear: build mode; bit 6: deflate; bits 0-2:
// number of damages), then per damage 2 bytes of offset and 1 byte of
// value, then the member's bytes.
void BuildAndDamage(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const unsigned damages = data[0] & 7u;
    const bool deflate = (data[0] & 0x40u) != 0;
    std::size_t at = 1;
    std::string patches;
    for (unsigned i = 0; i < damages && at + 3 <= size; ++i, at += 3)
        patches.append(reinterpret_cast<const char*>(data + at), 3);
    const std::string content(reinterpret_cast<const char*>(data + at), size - at);
    ostrel::WriteArchive(path, {{"Control", content, deflate, {}}, {"other", "x", false, {}}});

    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(0, std::ios::end);
    const auto length = static_cast<std::size_t>(file.tellg());
    for (std::size_t i = 0; i + 3 <= patches.size() && length > 0; i += 3) {
        const auto offset =
            (static_cast<std::uint8_t>(patches[i]) | static_cast<std::uint8_t>(patches[i + 1]) << 8) % length;
        file.seekp(static_cast<std::streamoff>(offset));
        file.put(patches[i + 2]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    const bool build = size > 0 && (data[0] & 0x80u) == 0;
    const fuzz::MemoryFile input(build ? nullptr : data, build ? 0 : size);
    if (build) BuildAndDamage(input.path(), data, size);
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
