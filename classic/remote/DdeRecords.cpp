/*
 * Builds and parses the fixed-layout records by absolute byte offset. Builders take a zeroed
 * buffer with its header from EmptyRecord and fill in the payload from byte 20; parsers compare
 * the size once and then index without further checks. Numbers are moved byte by byte, so neither
 * the machine's byte order nor alignment matters. Nothing is kept between calls.
 */
#include "classic/remote/DdeRecords.h"

#include <algorithm>

#include "settings/PortMap.h"

namespace ostrel::classic {
namespace {

// Field offsets of a "setopt" record.
constexpr std::size_t kPortAt = 20;
// Four bytes, 21 to 24, at an odd offset: reading it through an integer pointer would be
// misaligned.
constexpr std::size_t kRateAt = 21;
constexpr std::size_t kWorkingDirAt = 25;
constexpr std::size_t kBinariesAt = 225;
constexpr std::size_t kEepromAt = 425;
constexpr std::size_t kCustomizationAt = 625;
// Each text field fills the gap to the next offset, as in 25 + 200 = 225; changing one offset
// means moving those after it.
constexpr std::size_t kTextSize = 200;
constexpr std::size_t kEraseFirmwareAt = 825;
constexpr std::size_t kEraseObjectsAt = 826;
constexpr std::size_t kEraseCustomizationAt = 827;
constexpr std::size_t kEraseWholeFlashAt = 828;
constexpr std::size_t kResetAt = 829;
constexpr std::size_t kStartAddressAt = 830;
// The last field read, ending at byte 837. The rest of the 1036 bytes must be present but is not
// looked at.
constexpr std::size_t kCpuTypeAt = 834;

void Put16(DdeRecord& record, std::size_t at, std::size_t value) {
    record[at] = static_cast<std::uint8_t>(value);
    record[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Lowest byte first; a code of -2, cast to unsigned, becomes FE FF FF FF.
void Put32(DdeRecord& record, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Starts at the highest byte and shifts it up: 10 27 00 00 gives 0x2710, which is 10000. The
// caller guarantees four bytes from `at`.
std::uint32_t Get32(std::span<const std::uint8_t> record, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | record[at + i];
    return value;
}

// A zero-terminated text of at most `size` bytes.
std::string Text(std::span<const std::uint8_t> record, std::size_t at, std::size_t size) {
    const auto field = record.subspan(at, size);
    // Without a zero the whole field is the text, so a full 200-byte name list is still read and
    // never runs into the next field.
    const auto end = std::find(field.begin(), field.end(), 0);
    return std::string(field.begin(), end);
}

}  // namespace

// The length must be at least 20, or the subtractions wrap and the header writes leave the buffer.
// For 149 bytes the two length fields hold 133 and 129, the latter being one count byte and 64
// pairs.
DdeRecord EmptyRecord(std::uint8_t code, std::size_t length) {
    DdeRecord record(length, 0);
    record[0] = 0xAA;
    record[1] = 0x21;
    Put16(record, 2, length - 16);
    record[16] = code;
    Put16(record, 18, length - kDdeHeaderSize);
    return record;
}

std::vector<DdeRecord> ProgressRecords(const std::vector<PortProgress>& running) {
    std::vector<std::pair<int, int>> pairs;
    for (const PortProgress& entry : running) {
        const int port = PortNumberOf(entry.port);
        // Filtering comes before the split, so left-out ports take no room in a record. Both
        // values then fit in one byte.
        if (port > 0 && port <= 255) pairs.emplace_back(port, std::clamp(entry.percent, 0, 100));
    }
    std::vector<DdeRecord> records;
    std::size_t next = 0;
    // The body runs once even without pairs, which gives the single record with count 0. With 70
    // pairs it runs twice, for 64 and then 6.
    do {
        DdeRecord record = EmptyRecord(kProgressCode, kProgressLength);
        const std::size_t count = std::min(kProgressPairs, pairs.size() - next);
        record[kDdeHeaderSize] = static_cast<std::uint8_t>(count);
        for (std::size_t i = 0; i < count; ++i, ++next) {
            // Pair i lies at bytes 21 + 2i and 22 + 2i, so the last one, i = 63, ends at byte 148,
            // the end of the record.
            record[kDdeHeaderSize + 1 + 2 * i] = static_cast<std::uint8_t>(pairs[next].first);
            record[kDdeHeaderSize + 2 + 2 * i] = static_cast<std::uint8_t>(pairs[next].second);
        }
        records.push_back(std::move(record));
    } while (next < pairs.size());
    return records;
}

DdeRecord DwlOverRecord(int port, std::int32_t code) {
    DdeRecord record = EmptyRecord(kDwlOverCode, kDwlOverLength);
    record[kDdeHeaderSize] = static_cast<std::uint8_t>(port);
    Put32(record, kDdeHeaderSize + 1, static_cast<std::uint32_t>(code));
    return record;
}

DdeRecord FlashInfosRecord(int port, const std::string& flashName, std::uint32_t sizeKb) {
    DdeRecord record = EmptyRecord(kFlashInfosCode, kFlashInfosLength);
    record[kDdeHeaderSize] = static_cast<std::uint8_t>(port);
    // A name of 20 bytes or more leaves no terminating zero, so a reader must stop at the field's
    // size. The size in KB follows at byte 41.
    std::copy_n(flashName.begin(), std::min(flashName.size(), kFlashNameSize), record.begin() + kDdeHeaderSize + 1);
    Put32(record, kDdeHeaderSize + 1 + kFlashNameSize, sizeKb);
    return record;
}

std::optional<SetOptionsRecord> ParseSetOptions(std::span<const std::uint8_t> record) {
    // This one check covers all the offsets used below.
    if (record.size() < kSetOptionsLength) return std::nullopt;
    SetOptionsRecord options;
    options.port = record[kPortAt];
    options.rate = Get32(record, kRateAt);
    options.workingDirectory = Text(record, kWorkingDirAt, kTextSize);
    options.binaries = NameList(Text(record, kBinariesAt, kTextSize));
    options.eepromFiles = NameList(Text(record, kEepromAt, kTextSize));
    options.customizationFiles = NameList(Text(record, kCustomizationAt, kTextSize));
    options.eraseFirmwareBinary = record[kEraseFirmwareAt] != 0;
    options.eraseObjects = record[kEraseObjectsAt] != 0;
    options.eraseCustomizationFiles = record[kEraseCustomizationAt] != 0;
    options.eraseWholeFlash = record[kEraseWholeFlashAt] != 0;
    options.reset = record[kResetAt] != 0;
    options.startAddress = Get32(record, kStartAddressAt);
    options.cpuType = Get32(record, kCpuTypeAt);
    return options;
}

std::optional<int> ParsePortCommand(std::span<const std::uint8_t> record) {
    if (record.size() < kPortCommandLength) return std::nullopt;
    return record[kPortAt];
}

// Reverses DwlOverRecord: the port at byte 20, the code in bytes 21 to 24, with the cast restoring
// negative codes.
std::optional<std::pair<int, std::int32_t>> ParseDwlOver(std::span<const std::uint8_t> record) {
    if (record.size() < kDwlOverLength) return std::nullopt;
    return std::pair{static_cast<int>(record[kPortAt]), static_cast<std::int32_t>(Get32(record, kPortAt + 1))};
}

std::string PortNameOf(int port) { return "COM" + std::to_string(port); }

std::vector<std::string> NameList(const std::string& field) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // "a.bin|b.bin|c" yields a.bin and b.bin. Two bars in a row yield an empty name, which is
    // kept.
    for (std::size_t bar = field.find('|'); bar != std::string::npos; bar = field.find('|', start)) {
        names.push_back(field.substr(start, bar - start));
        start = bar + 1;
    }
    return names;
}

}  // namespace ostrel::classic
