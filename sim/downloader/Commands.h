// What the downloader does for each command frame, and for the frame that
// closes a stream: the effect on the module's model and the reply.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "sim/core/ModuleModel.h"
#include "sim/downloader/DownloaderSettings.h"
#include "sim/downloader/Reply.h"
#include "sim/downloader/StreamReceiver.h"

namespace ostrel::sim::downloader {

namespace command {
inline constexpr std::uint8_t PLUGIN_CALL = 0x00;
inline constexpr std::uint8_t ERASE_OBJ = 0x10;
inline constexpr std::uint8_t ERASE_WHOLE = 0x11;
inline constexpr std::uint8_t ERASE_CUSTO = 0x12;
inline constexpr std::uint8_t ERASE_EMB = 0x13;
inline constexpr std::uint8_t INIT = 0x20;
inline constexpr std::uint8_t VALIDATE = 0x21;
inline constexpr std::uint8_t EEPROM_PRG = 0x30;
inline constexpr std::uint8_t FLASH_REMAP = 0x31;
inline constexpr std::uint8_t INIT_CUSTO = 0x32;
inline constexpr std::uint8_t GET_FWCKSUM = 0x33;
inline constexpr std::uint8_t HWDETECT = 0x50;
inline constexpr std::uint8_t PORT_RATE = 0x51;
inline constexpr std::uint8_t UPLOAD = 0x60;
inline constexpr std::uint8_t RESET = 0xF0;
inline constexpr std::uint8_t RESET_FWARE = 0xF1;
inline constexpr std::uint8_t FINAL_RESET = 0xF3;
}  // namespace command

// Target error numbers the downloader reports after 0x45.
namespace targetError {
inline constexpr std::uint32_t OVERFLOW_ = 1;
inline constexpr std::uint32_t MEDIUM_TOO_SMALL = 2;
inline constexpr std::uint32_t INVALID_ARGUMENT = 3;
inline constexpr std::uint32_t CORRUPT_DATA = 4;
inline constexpr std::uint32_t UNKNOWN_MEDIUM = 5;
inline constexpr std::uint32_t LIBRARY_MISSING = 9;
}  // namespace targetError

const char* commandName(std::uint8_t code);

struct CommandOutcome {
    Reply reply;
    std::optional<StreamTarget> stream = {};  // a stream follows the reply
    std::optional<std::uint32_t> rate = {};   // the downloader's new baud rate after the reply
    bool reset = false;                       // the module resets after the reply
    bool finalReset = false;                  // ...as the host's last command of a job
    struct Region {
        std::uint32_t address, size, blockSize;
    };
    std::optional<Region> upload = {};  // the region goes out after the reply
};

class Commands {
public:
    Commands(ModuleModel& model, const DownloaderSettings& settings) : model_(model), settings_(settings) {}

    // payload: the whole command frame payload (0xEE, code, arguments).
    CommandOutcome run(const Bytes& payload);
    // The frame after a stream (or an empty frame when a plugin was loaded
    // before): checks the stream and answers.
    Reply closeStream(const Bytes& frame, const StreamReceiver& stream, bool streamed);

private:
    CommandOutcome init(const Bytes& arguments);
    Reply hardwareDetect();
    Reply firmwareChecksum(const Bytes& arguments) const;
    Reply pluginCall(const Bytes& payload) const;
    Reply eraseWhole();

    ModuleModel& model_;
    const DownloaderSettings& settings_;
    std::map<std::uint8_t, unsigned> runs_;
    std::size_t variableCursor_ = 0;
    bool variableValueNext_ = false;
    std::set<std::uint32_t> pluginHashes_;
    // Check values sent after a stream, by (address, size): what the
    // firmware checksum command gives back for that region.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> checks_;
};

}  // namespace ostrel::sim::downloader
