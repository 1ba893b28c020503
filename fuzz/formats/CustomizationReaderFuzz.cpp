// Reads any bytes as a customization file, block by block, to the end.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "formats/custom/cvCustomizationReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel::cvCustomizationReader reader;
    auto stream = std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size));
    if (reader.open(std::move(stream)) != ostrel::CustomizationStatus::Ok) return 0;
    std::uint8_t buffer[64];
    while (reader.nextBlock() == ostrel::CustomizationStatus::Ok) {
        // Read some blocks to their end and leave others unread.
        if (reader.blockSize() % 2 == 0) {
            while (reader.readBlock(buffer) > 0) {
            }
        }
    }
    return 0;
}
