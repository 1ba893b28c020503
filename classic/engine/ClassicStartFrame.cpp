#include "classic/engine/ClassicStartFrame.h"

#include <random>

#include "classic/engine/ClassicBinary.h"

namespace ostrel::classic {
namespace {

namespace tag {
constexpr std::uint8_t COUNT = 0xDA;
constexpr std::uint8_t SIZE = 0xDD;
constexpr std::uint8_t ADDRESS = 0xCC;
constexpr std::uint8_t ERASE = 0xBB;
constexpr std::uint8_t FIXED = 0x99;
constexpr std::uint8_t RESET = 0x88;
constexpr std::uint8_t RANDOM = 0x77;
constexpr std::uint8_t FIXED_66 = 0x66;
constexpr std::uint8_t FIXED_55 = 0x55;
constexpr std::uint8_t OPERATIONS = 0xAA;
}  // namespace tag

namespace operation {
constexpr std::uint8_t BINARY = 0x01;
constexpr std::uint8_t EEPROM = 0x02;
constexpr std::uint8_t TERMINAL_DATA = 0x04;
constexpr std::uint8_t ERASE_WHOLE = 0x08;
constexpr std::uint8_t UPLOAD = 0x10;
constexpr std::uint8_t CUSTOMIZATION = 0x20;
constexpr std::uint8_t MULTI = 0x40;
constexpr std::uint8_t EXTERNAL_RAM = 0x80;
}  // namespace operation

constexpr std::size_t kRandomBytes = 160;
constexpr std::uint32_t kTrailerRoom = 36;
constexpr std::uint32_t kBinaryExtension = 32;

using Bytes = std::vector<std::uint8_t>;

// Six bytes per item: the tag, four value bytes from the lowest up, then 0x00. ADDRESS with
// 0x00012000 gives CC 00 20 01 00 00.
void Item(Bytes& frame, std::uint8_t itemTag, std::uint32_t value) {
    frame.push_back(itemTag);
    for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<std::uint8_t>(value >> shift));
    frame.push_back(0x00);
}

void Slot(Bytes& frame, std::uint32_t size, std::uint32_t address) {
    Item(frame, tag::SIZE, size);
    Item(frame, tag::ADDRESS, address);
}

void SingleBinaryHead(Bytes& frame, const ClassicJob& job, ClassicJobFacts& facts) {
    ClassicBinary binary;
    std::uint32_t size = 0;
    std::uint32_t address = job.startAddress;
    if (binary.open(job.pathOf(job.binaries.front()))) {
        // The size is rounded down to a multiple of 4 before the trailer room is added: 1003 bytes
        // with terminal data become 1000 + 36 = 1036. A compressed binary gets the 36 bytes even
        // without terminal data.
        size = (binary.size() & ~3u) + (!job.noTerminalData || binary.compressed() ? kTrailerRoom : 0);
        if (binary.compressed()) {
            // A compressed binary brings its own load address, which replaces the job's start
            // address.
            address = binary.loadAddress();
            facts.multi = true;
        }
    }
    Item(frame, tag::COUNT, 1);
    Slot(frame, size, address);
}

void MultiBinaryHead(Bytes& frame, const ClassicJob& job) {
    Item(frame, tag::COUNT, static_cast<std::uint32_t>(job.binaries.size()));
    for (const std::string& name : job.binaries) {
        ClassicBinary binary;
        if (binary.open(job.pathOf(name))) Slot(frame, binary.size() + kBinaryExtension, binary.loadAddress());
    }
}

void Head(Bytes& frame, const ClassicJob& job, ClassicJobFacts& facts) {
    if (job.upload) {
        Item(frame, tag::COUNT, 1);
        Slot(frame, job.uploadSize, job.uploadStartAddress);
    } else if (job.binaries.size() == 1) {
        SingleBinaryHead(frame, job, facts);
    } else if (job.binaries.size() >= 2) {
        MultiBinaryHead(frame, job);
    } else {
        Item(frame, tag::COUNT, 0);
    }
}

std::uint8_t EraseFlags(const ClassicJob& job) {
    if (job.upload) return 0;
    // Erasing the whole flash takes the place of erasing objects; customization files add their
    // own bit, so whole flash plus customization gives 0x11.
    std::uint8_t flags = job.eraseWholeFlash ? 0x01 : job.eraseObjects ? 0x02 : 0x00;
    if (job.eraseCustomizationFiles) flags |= 0x10;
    return flags;
}

// External RAM drops the terminal-data and multi bits. A binary step with terminal data gives 0x01
// | 0x04 = 0x05, and the same step into external RAM gives 0x01 | 0x80 = 0x81.
std::uint8_t OperationFlags(const ClassicJob& job, const ClassicJobFacts& facts) {
    if (job.upload) return operation::UPLOAD;
    const bool externalRam = job.downloadPlace == DownloadPlace::ExternalRam;
    std::uint8_t flags = 0;
    if (facts.binaryStep) flags |= operation::BINARY;
    if (facts.eepromStep) flags |= operation::EEPROM;
    if (!job.noTerminalData && !externalRam) flags |= operation::TERMINAL_DATA;
    if (job.eraseWholeFlash) flags |= operation::ERASE_WHOLE;
    if (facts.customizationStep) flags |= operation::CUSTOMIZATION;
    if (facts.multi && !externalRam) flags |= operation::MULTI;
    if (externalRam) flags |= operation::EXTERNAL_RAM;
    return flags;
}

void Tail(Bytes& frame, const ClassicJob& job, const ClassicJobFacts& facts, std::uint32_t seed) {
    frame.insert(frame.end(), {tag::ERASE, EraseFlags(job), tag::FIXED, 0x01, 0x00, 0x00, tag::RESET,
                               static_cast<std::uint8_t>(job.reset ? 1 : 0), tag::RANDOM});
    std::minstd_rand random(seed);
    for (std::size_t i = 0; i < kRandomBytes; ++i) frame.push_back(static_cast<std::uint8_t>(random() >> 7));
    frame.insert(frame.end(),
                 {0x00, tag::FIXED_66, 0x0F, tag::FIXED_55, 0x0D, tag::OPERATIONS, OperationFlags(job, facts)});
}

}  // namespace

std::vector<std::uint8_t> BuildStartFrame(const ClassicJob& job, ClassicJobFacts& facts, std::uint32_t seed) {
    Bytes frame;
    Head(frame, job, facts);
    Tail(frame, job, facts, seed);
    return frame;
}

}  // namespace ostrel::classic
