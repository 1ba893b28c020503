#include "link/command/RemoteCommands.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "link/frame/Checks.h"

namespace ostrel {
namespace {

constexpr std::uint8_t kCommandMark = 0xEE;

void RequireRoom(std::size_t needed, std::size_t capacity) {
    if (needed > capacity) throw cvArgumentException();
}

}  // namespace

cvCodeCommand::cvCodeCommand(std::uint8_t code, std::vector<std::uint8_t> arguments)
    : code_(code), arguments_(std::move(arguments)) {}

std::size_t cvCodeCommand::serialise(std::uint8_t* buffer, std::size_t capacity) const {
    const std::size_t size = 2 + arguments_.size();
    RequireRoom(size, capacity);
    buffer[0] = kCommandMark;
    buffer[1] = code_;
    std::copy(arguments_.begin(), arguments_.end(), buffer + 2);
    return size;
}

cvPluginCall::cvPluginCall(std::string_view plugin, std::string_view function, std::vector<std::uint8_t> data)
    : pluginHash_(ElfHash(plugin)), functionHash_(ElfHash(function)), data_(std::move(data)) {}

std::size_t cvPluginCall::serialise(std::uint8_t* buffer, std::size_t capacity) const {
    // The 12 bytes are the mark, three zeros and two 4-byte hashes.
    const std::size_t size = 12 + data_.size();
    RequireRoom(size, capacity);
    buffer[0] = kCommandMark;
    // The first zero sits where cvCodeCommand puts its code.
    buffer[1] = buffer[2] = buffer[3] = 0;
    PutBigEndian32(buffer + 4, pluginHash_);
    PutBigEndian32(buffer + 8, functionHash_);
    std::copy(data_.begin(), data_.end(), buffer + 12);
    return size;
}

}  // namespace ostrel
