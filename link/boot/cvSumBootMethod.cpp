#include "link/boot/cvSumBootMethod.h"

#include <zlib.h>

#include <algorithm>

#include "core/Exceptions.h"
#include "link/boot/cvRomBootMethod.h"
#include "link/firstStage/FirstStage.h"

namespace ostrel {
namespace {

constexpr RateCode kSumRates[] = {
    {2400, 0}, {4800, 1}, {9600, 2}, {19200, 3}, {38400, 4}, {57600, 5}, {115200, 6}, {230400, 7}, {460800, 8},
};

}  // namespace

std::span<const RateCode> SumRates() { return kSumRates; }

namespace {

constexpr std::size_t kChunk = 128;
constexpr int kSecondStageTopSpeed = 460800;

constexpr std::uint8_t kSizePacket = 0x01;
constexpr std::uint8_t kSpeedPacket = 0x02;
constexpr std::uint8_t kEndPacket = 0x04;
constexpr std::uint8_t kDataPacket = 0x16;

}  // namespace

// requestedSpeed_ is kept for the second stage; the ROM itself runs at the speed passed to
// setSpeed.
cvSumBootMethod::cvSumBootMethod(cvSerialPort& port, BootEnvironment& environment, int requestedSpeed)
    : cvBootMethod(port, environment), requestedSpeed_(requestedSpeed) {}

bool cvSumBootMethod::connect() {
    // A speed packet filled with 0xFF is expected to be refused, and that NAK shows the ROM is
    // there.
    const Bytes wake = WithSumCheck({kSpeedPacket, 0xFF, 0xFF, 0xFF, 0xFF});
    try {
        SetLine8N1(port_, 2400);
        port_.setRts(true);
        environment_.sleep(50);
        Send(port_, wake);
        return ReadByte(port_, limits().sumAnswerMs) == kBootNak;
    } catch (const cvPortTimeoutException&) {
        return false;
    }
}

bool cvSumBootMethod::setSpeed(int bitsPerSecond) {
    // The zeros fill the packet to five bytes before the check, the same length as the size and
    // end packets.
    const Bytes packet = WithSumCheck({kSpeedPacket, RateCodeOf(kSumRates, bitsPerSecond), 0, 0, 0});
    try {
        Send(port_, packet);
        if (ReadByte(port_, limits().sumAnswerMs) != kBootAck) return false;
    } catch (const cvPortTimeoutException&) {
        return false;
    }
    SetPcSpeed(port_, bitsPerSecond);
    return resetLines();
}

// The ROM restarts its UART at the new speed and signals on CTS that it is
// ready again.
bool cvSumBootMethod::resetLines() {
    try {
        // RTS goes down until CTS is down, then up until CTS is up. A wait is skipped when CTS is
        // already in the wanted state, and one that runs out makes setSpeed fail.
        port_.setRts(false);
        environment_.sleep(10);
        if (port_.cts()) port_.waitWhileCts(true, limits().sumCtsMs);
        port_.setRts(true);
        environment_.sleep(10);
        if (!port_.cts()) port_.waitWhileCts(false, limits().sumCtsMs);
    } catch (const cvPortTimeoutException&) {
        return false;
    }
    // Bytes and line errors gathered during the restart would otherwise disturb the first exchange
    // at the new speed.
    port_.purgeBoth();
    port_.clearErrors();
    return true;
}

void cvSumBootMethod::sendProgram(cvNamedSource& program) {
    sendFirstStage();
    environment_.sleep(500);
    auto secondStage = cvRomBootMethod::secondStage(port_, environment_);
    if (!secondStage->setSpeed(std::min(requestedSpeed_, kSecondStageTopSpeed)))
        throw cvBootFatalFailureException("Download failed");
    secondStage->sendProgram(program);
    secondStage->finish();
}

// The packet size is announced whenever it changes; the end packet carries
// the Adler-32 of the whole stage.
void cvSumBootMethod::sendFirstStage() {
    const auto stage = SumFirstStage();
    uLong adler = adler32(0L, Z_NULL, 0);
    for (std::size_t at = 0; at < stage.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, stage.size() - at);
        const std::uint8_t* data = stage.data() + at;
        adler = adler32(adler, data, static_cast<uInt>(n));
        if (n != packetSize_) {
            exchange(
                WithSumCheck({kSizePacket, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0}));
            packetSize_ = n;
        }
        exchange(WithSumCheck(Joined({kDataPacket}, data, n)));
    }
    Bytes end{kEndPacket};
    AppendLittleEndian32(end, static_cast<std::uint32_t>(adler));
    exchange(WithSumCheck(std::move(end)));
}

// There is no repeat: an answer other than ACK ends the download, and a silence leaves as the
// port's timeout exception.
void cvSumBootMethod::exchange(const Bytes& packet) {
    Send(port_, packet);
    if (ReadByte(port_, limits().sumAnswerMs) != kBootAck) throw cvBootFatalFailureException("Download failed");
}

}  // namespace ostrel
