// The argument blocks of the INIT command that announce a transfer to the
// RAM downloader. Every field is a big-endian 32-bit value.
#pragma once

#include <cstdint>
#include <vector>

#include "link/command/RemoteCommands.h"
#include "package/binary/FileHeader.h"

namespace ostrel {

using InitBlock = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kInitCommand = NamedCommand("INIT");

// A raw binary: 3, its size, the origin, then -1 when the 28-byte trailer
// follows the data or -2 when it does not.
InitBlock RawBinaryInitBlock(std::uint32_t size, std::uint32_t origin, bool withTerminalData);

// A file with a file header: the type (8 or 9 for the special download kinds
// 1 and 2, 4 otherwise), the size (32 more when the image carries its
// extension), the start address and the medium. Without a header the
// fields are those of an absent header.
InitBlock HeaderInitBlock(const FileHeader* header);

// The image size a header announces: 32 more when the image carries its
// extension.
std::uint32_t AnnouncedImageSize(const FileHeader& header);

// A plugin: 5 and the plugin value of its header.
InitBlock PluginInitBlock(std::uint32_t pluginValue);

}  // namespace ostrel
