// Feeds arbitrary bytes to the host as the RAM uploader's side of an
// upload: size announcements and data blocks. Every outcome must be blocks,
// the end, or one of the engine's exceptions; no block may exceed the size
// the reader was given room for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Diagnostics.h"
#include "core/Exceptions.h"
#include "link/upload/UploadBlockReader.h"
#include "tests/unit/link/FakeLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel;
    static const bool quiet = (SetDiagnosticSink([](std::string_view) {}), true);
    (void)quiet;
    if (size < 2) return 0;
    // The first byte picks the first block size: 1..256, or the maximum.
    const std::uint32_t blockSize = data[0] == 0xFF ? UploadBlockReader::kMaxBlockSize : data[0] + 1u;
    test::FakeLink f;
    f.target->send(test::Bytes(data + 1, data + size));
    f.target->keepInputOnPurge = true;
    // Once its bytes are spent the uploader is gone: the next
    // resynchronisation finds no modem lines, as with a module unplugged.
    f.target->onResynchronised = [](test::FakeTarget& target) {
        if (target.incoming.empty()) target.modemLines = false;
    };
    try {
        UploadBlockReader reader(f.link, blockSize);
        std::vector<std::uint8_t> block(UploadBlockReader::kMaxBlockSize);
        for (int blocks = 0; blocks < 1000; ++blocks) {
            const std::size_t length = reader.readBlock(block.data());
            if (length > reader.blockSize() || reader.blockSize() > UploadBlockReader::kMaxBlockSize) __builtin_trap();
            if (length == 0) break;
        }
    } catch (const cvBaseException&) {
    }
    return 0;
}
