#include "classic/engine/ClassicConnection.h"

#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicRates.h"
#include "classic/engine/ClassicStartFrame.h"
#include "classic/engine/ClassicWire.h"
#include "ostrel/Version.h"

namespace ostrel::classic {
namespace {

using wire::ACK;
constexpr std::uint8_t UNKNOWN_DEVICE[] = {0x00, 0x00, 0x00, 0xFF};
constexpr std::uint32_t kFlashUnitKb = 256;

}  // namespace

ProgramVersion BuiltProgramVersion() {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(version::major),
                                       static_cast<std::uint8_t>(version::minor),
                                       static_cast<std::uint8_t>(version::patch)};
}

bool CheckVersion(ClassicSession& s, const ProgramVersion& version) {
    std::uint8_t received[4];
    // Four bytes are read although the version has three. The fourth matters only for the unknown
    // device pattern 00 00 00 FF and is otherwise ignored.
    if (s.port.readExact(received, 4, s.timings.versionBytes) != 4) {
        if (s.stopped()) return false;
        return s.state.fail(code::kVersionNotReceived, "The downloader did not send its version");
    }
    if (!version) return s.state.fail(code::kVersionUnavailable, "Program version is unavailable");
    if (std::equal(version->begin(), version->end(), received)) return true;
    const bool unknownDevice = std::equal(std::begin(UNKNOWN_DEVICE), std::end(UNKNOWN_DEVICE), received);
    return s.state.fail(code::kWrongVersion, unknownDevice ? "Unknown flash device" : "Bad downloader version");
}

bool ChangeSpeedAndStart(ClassicSession& s, std::uint32_t randomSeed) {
    // The acknowledgement still comes at the old rate, so the local port may change only after it.
    // The handshake that follows proves that both sides meet at the new rate.
    s.port.writeByte(RateCode(s.job.rate));
    if (!s.port.waitFor(ACK, s.timings.rateAnswer)) {
        return s.stopped() ? false : s.state.fail(code::kTargetSpeed, "Problem while setting target speed");
    }
    if (!s.port.setRate(RateValue(s.job.rate))) {
        return s.state.fail(code::kPcSpeed, "Problem while setting PC speed");
    }
    s.port.pause(1);
    if (!s.port.handshake()) {
        return s.stopped() ? false : s.state.fail(code::kCannotConnect, "Could not connect to remote part");
    }
    const auto frame = BuildStartFrame(s.job, s.facts, randomSeed);
    // The length goes ahead of the frame as a single byte, cut to its low 8 bits: a frame of 300
    // bytes announces 44.
    s.port.writeByte(static_cast<std::uint8_t>(frame.size() % 256));
    s.port.pause(s.timings.startFrameGap);
    s.port.write(frame);
    if (s.port.waitFor(ACK, s.timings.startFrameAnswer)) return true;
    return s.stopped() ? false : s.state.fail(code::kStartFrameUnacknowledged, "Start frame has not been acknowledged");
}

bool DetectFlash(ClassicSession& s) {
    s.state.setStatus("FLASH detection in progress...");
    const int limit = s.timings.flashDetectionByte;
    const auto known = s.port.readByte(limit);
    const auto nameLength = known ? s.port.readByte(limit) : std::nullopt;
    std::string name(nameLength.value_or(0), '\0');
    const bool nameRead =
        nameLength && s.port.readExact(reinterpret_cast<std::uint8_t*>(name.data()), name.size(), limit) == name.size();
    const auto size = nameRead ? s.port.readByte(limit) : std::nullopt;
    if (!size) return s.stopped() ? false : s.state.fail(code::kFlashTypeMissing, "FLASH type could not be received");
    if (*known == 0) return s.state.fail(code::kUnknownFlash, "Unknown FLASH type");
    const std::uint32_t sizeKb = *size * kFlashUnitKb;
    if (s.flashSizeBytes == 0) s.flashSizeBytes = sizeKb * 1024;
    if (std::uint64_t{s.facts.requiredSize} + s.job.startAddress > s.flashSizeBytes) {
        return s.state.fail(code::kFlashTooSmall, "FLASH is too small");
    }
    s.state.setFlash(name, sizeKb);
    return true;
}

}  // namespace ostrel::classic
