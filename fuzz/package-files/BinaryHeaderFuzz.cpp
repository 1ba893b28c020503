// Any bytes as a binary file: the header reader must classify them without
// reading outside the input, and the image data must be what follows.
#include <cstdlib>
#include <string>

#include "MemoryFile.h"
#include "package/archive/cvNamedSource.h"
#include "package/binary/BinaryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    const auto header = ParseFileHeader(data, size);
    const fuzz::MemoryFile input(data, size);
    BinaryFile file(input.path());
    if (!file.opened() || file.hasHeader() != header.has_value()) std::abort();
    const std::string image = ReadAll(file.source());
    const std::size_t skipped = header ? std::min(size, kFileHeaderSize) : 0;
    if (image != std::string(reinterpret_cast<const char*>(data) + skipped, size - skipped)) std::abort();
    (void)file.mediumName();
    (void)QpbSummary(input.path());
    return 0;
}
