// The binary records exchanged with a remote client. Every record starts
// with a 20-byte header: 0xAA 0x21, the record length - 16 (16 bits), twelve
// zero bytes, the record code, a zero, the payload length (16 bits); the
// payload follows. Multi-byte values are little-endian. Readers check the
// length before they look inside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "classic/remote/RemoteHost.h"

namespace ostrel::classic {

using DdeRecord = std::vector<std::uint8_t>;

inline constexpr std::size_t kDdeHeaderSize = 20;

// Published records: code and whole length.
inline constexpr std::uint8_t kProgressCode = 10;
inline constexpr std::size_t kProgressLength = 149;
inline constexpr std::size_t kProgressPairs = 64;
inline constexpr std::uint8_t kDwlOverCode = 11;
inline constexpr std::size_t kDwlOverLength = 25;
inline constexpr std::uint8_t kFlashInfosCode = 45;
inline constexpr std::size_t kFlashInfosLength = 45;
inline constexpr std::size_t kFlashNameSize = 20;

// Poked records: their least length.
inline constexpr std::size_t kSetOptionsLength = 1036;
inline constexpr std::size_t kPortCommandLength = 21;  // "startdwl", "stopdwl"

// Port 255 addresses the default options.
inline constexpr int kDefaultOptionsPort = 255;

// The fields of a "setopt" record.
struct SetOptionsRecord {
    int port = 0;
    std::uint32_t rate = 0;
    std::string workingDirectory;
    std::vector<std::string> binaries;
    std::vector<std::string> eepromFiles;
    std::vector<std::string> customizationFiles;
    bool eraseFirmwareBinary = false;
    bool eraseObjects = false;
    bool eraseCustomizationFiles = false;
    bool eraseWholeFlash = false;
    bool reset = false;
    std::uint32_t startAddress = 0;
    std::uint32_t cpuType = 0;
};

// A header and a zero payload for a record of `length` bytes.
DdeRecord EmptyRecord(std::uint8_t code, std::size_t length);

// The "progress" records of running downloads: at most 64 (port, percent)
// pairs each, so more downloads take several records, in the given order.
// Ports without a number from 1 to 255 ("COM3") are left out.
// Always at least one record (count 0 when nothing runs).
std::vector<DdeRecord> ProgressRecords(const std::vector<PortProgress>& running);
DdeRecord DwlOverRecord(int port, std::int32_t code);
// The first 20 bytes of the name, zero-filled when shorter.
DdeRecord FlashInfosRecord(int port, const std::string& flashName, std::uint32_t sizeKb);

// nullopt when the record is shorter than 1036 bytes. The header is not
// checked: the item names the record.
std::optional<SetOptionsRecord> ParseSetOptions(std::span<const std::uint8_t> record);
// The port byte of a "startdwl"/"stopdwl" record; nullopt when short.
std::optional<int> ParsePortCommand(std::span<const std::uint8_t> record);
// The (port, code) of a "dwlover" record; nullopt when short.
std::optional<std::pair<int, std::int32_t>> ParseDwlOver(std::span<const std::uint8_t> record);

// "COM" + the number.
std::string PortNameOf(int port);

// The names of a list field: each name followed by '|' counts, text after
// the last '|' is ignored.
std::vector<std::string> NameList(const std::string& field);

}  // namespace ostrel::classic
