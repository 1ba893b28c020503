#include "classic/engine/ClassicBoot.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <iterator>
#include <vector>

#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicRates.h"
#include "classic/engine/ClassicWire.h"

namespace ostrel::classic {
namespace {

using wire::ACK;
using wire::NAK;
constexpr std::uint8_t WAKE_BYTE = 0xFF;
constexpr int kBootRate = 2400;
constexpr int kWakeRate = 300;
constexpr std::size_t kPacketData = 32;
constexpr int kPacketSends = 3;
constexpr std::size_t kBlockData = 128;
constexpr std::uint8_t XMODEM_START = 0x01;
constexpr std::uint8_t XMODEM_END = 0x04;

// 0x28 0x02 0x53, the rate code and the XOR of the last three; 0x06 within
// the limit means the CPU is booted.
bool BootFrame(ClassicSession& s) {
    s.port.pause(1);
    s.port.setRate(kBootRate);
    s.port.flush();
    s.port.purge();
    const std::uint8_t code = RateCode(s.job.rate);
    // The check byte comes to 0x51 XOR the rate code, so it changes with the job's rate while the
    // first three bytes stay fixed.
    const std::uint8_t frame[] = {0x28, 0x02, 0x53, code, static_cast<std::uint8_t>(0x53 ^ 0x02 ^ code)};
    s.port.write(frame);
    if (s.port.waitFor(ACK, s.timings.bootFrameAnswer)) return true;
    // After a silent CPU a single 0xFF goes out at 300 baud. The line is left at that rate, which
    // is why each call of BootFrame sets 2400 again before it sends.
    if (s.job.sendFF) {
        s.port.pause(1);
        s.port.setRate(kWakeRate);
        s.port.writeByte(WAKE_BYTE);
    }
    return false;
}

// '0' + the code of the rate capped at 115200, then the capped rate; the
// ROM's 0x15 answers it.
std::optional<std::uint8_t> SpeedByte(ClassicSession& s) {
    const std::string capped = CappedRate(s.job.rate);
    s.port.setRate(kBootRate);
    s.port.writeByte(static_cast<std::uint8_t>('0' + RateCode(capped)));
    // The byte must be out at 2400 baud before the rate changes, or the ROM would receive it
    // garbled; hence the flush and the settle time ahead of the second setRate.
    s.port.flush();
    s.port.pause(s.timings.speedByteSettle);
    s.port.setRate(RateValue(capped));
    s.port.pause(1);
    return s.port.readByte(s.timings.speedByteAnswer);
}

bool BootAttempt(ClassicSession& s, int cpuType) {
    // Linden alone uses the speed byte here. An answer other than 0x15, or none at all, counts as
    // a failed attempt.
    if (cpuType == static_cast<int>(CpuType::Linden)) return SpeedByte(s) == NAK;
    return BootFrame(s);
}

// AutoDetect: one speed byte, then one boot frame. Returns the type found;
// a station tries again until a module answers or the job is stopped.
std::optional<int> AutoDetect(ClassicSession& s) {
    s.state.setStatus("Trying to recognize CPU type...");
    for (;;) {
        if (const auto answer = SpeedByte(s)) {
            if (*answer == NAK) return static_cast<int>(CpuType::Linden);
            s.state.fail(code::kBootFailure, "Unexpected boot failure");
            return std::nullopt;
        }
        if (!s.stopped() && BootFrame(s)) return static_cast<int>(CpuType::Hornbeam);
        if (s.stopped()) return std::nullopt;
        if (!s.job.station) break;
        s.state.setStatus("Waiting for a module");
    }
    s.state.fail(code::kCannotBoot, "Cannot boot up remote CPU");
    return std::nullopt;
}

std::optional<int> BootWithRetries(ClassicSession& s, int cpuType) {
    for (int attempt = 1; s.job.station || attempt < s.job.tryNumber; ++attempt) {
        if (s.stopped()) break;
        if (BootAttempt(s, cpuType)) return cpuType;
        if (s.job.station)
            s.state.setStatus("Waiting for a module");
        else
            s.state.setStatus(Format("%s%u", "Booting CPU, try #", static_cast<unsigned>(attempt)));
    }
    if (s.stopped())
        s.state.fail(code::kBootFailure, "Cannot boot up remote CPU : interrupted");
    else
        s.state.fail(code::kCannotBoot, "Cannot boot up remote CPU");
    return std::nullopt;
}

std::optional<int> Boot(ClassicSession& s) {
    const int cpuType = s.job.cpuType;
    if (cpuType == static_cast<int>(CpuType::AutoDetect)) return AutoDetect(s);
    // Rejects an unknown type before a byte is sent; AutoDetect has already been handled above and
    // does not reach this range check.
    if (cpuType < 0 || cpuType > static_cast<int>(CpuType::Spruce)) {
        s.state.fail(code::kBootFailure, "Cannot boot up remote CPU : internal error");
        return std::nullopt;
    }
    return BootWithRetries(s, cpuType);
}

bool ReadWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Sets the rate first and clears the line afterwards, so that leftovers of the boot exchange are
// not taken for the answer to the first packet.
void SetLoadRate(ClassicSession& s, int rate) {
    s.port.setRate(rate);
    s.port.flush();
    s.port.purge();
    s.port.pause(1);
}

// False means either three unanswered sends or a stop, so the caller must ask stopped() before it
// blames the target. The packet is resent unchanged.
bool SendPacket(ClassicSession& s, const std::vector<std::uint8_t>& packet) {
    for (int send = 0; send < kPacketSends && !s.stopped(); ++send) {
        if (s.port.write(packet) && s.port.waitFor(ACK, s.timings.packetAnswer)) return true;
    }
    return false;
}

// Packets of at most 32 bytes: length, data, XOR of both; each answered
// 0x06, sent at most three times; then 0x00 0x00.
bool PacketLoad(ClassicSession& s, const std::vector<std::uint8_t>& image) {
    SetLoadRate(s, RateValue(s.job.rate));
    for (std::size_t at = 0; at < image.size(); at += kPacketData) {
        const std::size_t n = std::min(kPacketData, image.size() - at);
        std::vector<std::uint8_t> packet{static_cast<std::uint8_t>(n)};
        packet.insert(packet.end(), image.begin() + static_cast<std::ptrdiff_t>(at),
                      image.begin() + static_cast<std::ptrdiff_t>(at + n));
        wire::AppendXor(packet);
        if (!SendPacket(s, packet)) {
            return s.stopped()
                       ? false
                       : s.state.fail(code::kRamLoadUnanswered, "RAM Download aborted : Target does not answer");
        }
        s.state.setProgress(static_cast<int>((at + n) * 100 / image.size()));
    }
    const std::uint8_t end[] = {0x00, 0x00};
    s.port.write(end);
    s.state.setStatus("Download successful...");
    return true;
}

// 132-byte blocks: 0x01, number, 255 - number, 128 data bytes (the last
// padded with 0x00), their 8-bit sum; each answered 0x06; then 0x04.
bool XmodemLoad(ClassicSession& s, const std::vector<std::uint8_t>& image) {
    SetLoadRate(s, RateValue(CappedRate(s.job.rate)));
    s.port.purge();
    s.port.pause(s.timings.xmodemSettle);
    // Rounds up to whole blocks: 300 bytes give (300 + 127) / 128 = 3 blocks, the last with 44
    // data bytes and 84 zeros.
    const std::size_t blocks = (image.size() + kBlockData - 1) / kBlockData;
    for (std::size_t i = 0; i < blocks; ++i) {
        // Numbers start at 1 and wrap at a byte: the 256th block carries 0 and 255, the 257th
        // carries 1 and 254.
        const auto number = static_cast<std::uint8_t>(i + 1);
        std::vector<std::uint8_t> block{XMODEM_START, number, static_cast<std::uint8_t>(255 - number)};
        const std::size_t at = i * kBlockData;
        const std::size_t n = std::min(kBlockData, image.size() - at);
        block.insert(block.end(), image.begin() + static_cast<std::ptrdiff_t>(at),
                     image.begin() + static_cast<std::ptrdiff_t>(at + n));
        block.resize(3 + kBlockData, 0x00);
        std::uint8_t sum = 0;
        // Starts at index 3 to leave out the start byte and both number bytes; the zero padding is
        // included but adds nothing.
        for (std::size_t j = 3; j < block.size(); ++j) sum = static_cast<std::uint8_t>(sum + block[j]);
        block.push_back(sum);
        // Each block is sent once. Unlike PacketLoad there is no second send, so one missing
        // answer ends the load.
        if (!s.port.write(block) || !s.port.waitFor(ACK, s.timings.xmodemAnswer)) {
            return s.stopped() ? false : s.state.fail(code::kXmodemTransferFailed, "Transfer failed");
        }
        s.state.setProgress(static_cast<int>((at + n) * 100 / image.size()));
    }
    if (!s.port.writeByte(XMODEM_END) || !s.port.waitFor(ACK, s.timings.xmodemAnswer)) {
        return s.stopped() ? false : s.state.fail(code::kXmodemTransferFailed, "Transfer failed");
    }
    s.state.setStatus("Download successful...");
    return true;
}

// The job's first binary for internal RAM, else the RAM downloader.
std::optional<std::string> ProgramToLoad(ClassicSession& s, int cpuType, const std::string& programDirectory) {
    // An upload needs the downloader running in the module, so it takes the second path even when
    // the job names internal RAM.
    if (s.job.downloadPlace == DownloadPlace::InternalRam && !s.job.upload) {
        if (s.job.binaries.empty()) {
            s.state.fail(code::kNoBinary, "No binary download");
            return std::nullopt;
        }
        const std::string& name = s.job.binaries.front();
        s.state.setStatus("Downloading the target program " + name + " in RAM...");
        return s.job.pathOf(name);
    }
    const std::string name = RamDownloaderName(cpuType);
    s.state.setStatus("Downloading the downloader " + name + " in RAM...");
    // With no directory given the bare name is used, which the system resolves against the working
    // directory.
    return programDirectory.empty() ? name : programDirectory + "/" + name;
}

}  // namespace

std::string RamDownloaderName(int cpuType) { return "dwlcpu" + std::to_string(cpuType) + ".bin"; }

bool BootAndLoad(ClassicSession& s, const std::string& programDirectory) {
    const auto cpuType = Boot(s);
    if (!cpuType) return false;
    const bool byBootFrame = *cpuType != static_cast<int>(CpuType::Linden);
    // A CPU started by boot frame has its external RAM job turned into an internal RAM one. This
    // must come before ProgramToLoad, which then picks the job's first binary unless the job is an
    // upload. The change is made in the session's job, so code that reads the place later sees it
    // too.
    if (byBootFrame && s.job.downloadPlace == DownloadPlace::ExternalRam) {
        s.job.downloadPlace = DownloadPlace::InternalRam;
    }
    const auto path = ProgramToLoad(s, *cpuType, programDirectory);
    if (!path) return false;
    std::vector<std::uint8_t> image;
    if (!ReadWhole(*path, image)) return s.state.fail(code::kBootFileUnreadable, "Error while opening file " + *path);
    return byBootFrame ? PacketLoad(s, image) : XmodemLoad(s, image);
}

}  // namespace ostrel::classic
