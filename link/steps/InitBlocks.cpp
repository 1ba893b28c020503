/*
 * Builds INIT arguments as rows of 32-bit fields, the first being the image type. BinaryFileStep
 * and PluginStep pass the finished block to the command channel before they stream any data.
 */
#include "link/steps/InitBlocks.h"

#include <initializer_list>

#include "link/frame/Checks.h"

namespace ostrel {
namespace {

constexpr std::uint32_t kRawBinary = 3;
constexpr std::uint32_t kPlainImage = 4;
constexpr std::uint32_t kPlugin = 5;
constexpr std::uint32_t kTerminalDataFollows = 0xFFFFFFFFu;  // -1
constexpr std::uint32_t kNoTerminalData = 0xFFFFFFFEu;       // -2
constexpr std::uint32_t kImageExtensionSize = 32;
constexpr std::uint32_t kNoMedium = 0xFFFFFFFFu;

// Four bytes per value, in list order: {5, 7} gives 00 00 00 05 00 00 00 07.
InitBlock Fields(std::initializer_list<std::uint32_t> values) {
    InitBlock block(4 * values.size());
    std::uint8_t* out = block.data();
    for (std::uint32_t value : values) {
        PutBigEndian32(out, value);
        out += 4;
    }
    return block;
}

std::uint32_t ImageType(std::uint8_t downloadKind) {
    switch (downloadKind) {
        case 1: return 8;
        case 2: return 9;
        default: return kPlainImage;
    }
}

}  // namespace

InitBlock RawBinaryInitBlock(std::uint32_t size, std::uint32_t origin, bool withTerminalData) {
    return Fields({kRawBinary, size, origin, withTerminalData ? kTerminalDataFollows : kNoTerminalData});
}

InitBlock HeaderInitBlock(const FileHeader* header) {
    // Without a header the type is still 4, with size and address 0 and the medium all ones.
    if (header == nullptr) return Fields({kPlainImage, 0, 0, kNoMedium});
    return Fields({ImageType(header->downloadKind), AnnouncedImageSize(*header), header->startAddress, header->medium});
}

// A header size of 1000 with the extension gives 1032. BinaryFileStep also reports this size for
// the written image, so both must stay equal.
std::uint32_t AnnouncedImageSize(const FileHeader& header) {
    return header.size + (header.hasTrailer() ? kImageExtensionSize : 0);
}

InitBlock PluginInitBlock(std::uint32_t pluginValue) { return Fields({kPlugin, pluginValue}); }

}  // namespace ostrel
