#include "link/boot/cvRomBootMethod.h"

#include <algorithm>
#include <array>

#include "core/Exceptions.h"

namespace ostrel {
namespace {

constexpr RateCode kRomRates[] = {
    {2400, 1}, {4800, 2}, {9600, 3}, {19200, 4}, {38400, 5}, {57600, 6}, {115200, 7}, {230400, 8}, {460800, 9},
};

constexpr std::uint8_t kWake = 0x28;
constexpr std::size_t kBlockSize = 32;
constexpr int kBlockTries = 3;
// The older ROM only runs up to this speed.
constexpr int kOlderRomTopSpeed = 115200;

}  // namespace

std::span<const RateCode> RomRates() { return kRomRates; }

namespace {

// The first byte counts the bytes between itself and the check: the newer packet for 115200 is
// 0x04 0x53 0x07 0x43 0x01 plus check, the short one 0x02 0x53 0x07 plus check.
Bytes RatePacketFor(RatePacket kind, int speed) {
    const std::uint8_t code = RateCodeOf(kRomRates, speed);
    switch (kind) {
        case RatePacket::Short: return WithXorCheck({0x02, 0x53, code});
        case RatePacket::Newer: return WithXorCheck({0x04, 0x53, code, 0x43, 0x01});
        case RatePacket::Family3: break;
    }
    return WithXorCheck({0x04, 0x53, code, 0x43, 0x02});
}

}  // namespace

cvRomBootMethod::cvRomBootMethod(cvSerialPort& port, BootEnvironment& environment, int wakeSpeed, RatePacket packet)
    : cvBootMethod(port, environment), wakeSpeed_(wakeSpeed), packet_(packet) {
    SetLine8N1(port_, wakeSpeed_);
}

// Leaves the line untouched, because the first stage is listening at the speed it was loaded with.
// wakeSpeed_ stays 0, so connect is not meant for such an object.
cvRomBootMethod::cvRomBootMethod(cvSerialPort& port, BootEnvironment& environment, RatePacket packet)
    : cvBootMethod(port, environment), packet_(packet) {}

std::unique_ptr<cvRomBootMethod> cvRomBootMethod::secondStage(cvSerialPort& port, BootEnvironment& environment) {
    return std::unique_ptr<cvRomBootMethod>(new cvRomBootMethod(port, environment, RatePacket::Newer));
}

bool cvRomBootMethod::connect() {
    try {
        SetLine8N1(port_, wakeSpeed_);
        Send(port_, {kWake});
        Send(port_, {kWake});
        // NAK is the sign of a woken ROM here. Two wake bytes went out but one answer is read, so
        // the purge drops whatever else has arrived.
        const std::uint8_t answer = ReadByte(port_, limits().romAnswerMs);
        port_.purgeBoth();
        return answer == kBootNak;
    } catch (const cvPortException&) {
        return false;
    }
}

bool cvRomBootMethod::setSpeed(int bitsPerSecond) {
    const Bytes packet = RatePacketFor(packet_, bitsPerSecond);
    std::uint8_t answer = 0;
    try {
        port_.purgeBoth();
        Send(port_, packet);
        // The packet must have left, and its ACK been read, at the old speed before SetPcSpeed
        // changes the port.
        port_.drain();
        answer = ReadByte(port_, limits().romAnswerMs);
    } catch (const cvPortException&) {
        return false;
    }
    if (answer != kBootAck) return false;
    SetPcSpeed(port_, bitsPerSecond);
    return true;
}

void cvRomBootMethod::sendProgram(cvNamedSource& program) {
    std::array<std::uint8_t, kBlockSize> data;
    // A 70-byte program goes as blocks of 32, 32 and 6 bytes, each led by its count. The loop
    // stops at zero bytes, so it never sends the empty block that means start.
    while (const std::size_t n = ReadChunk(program, data.data(), data.size())) {
        sendBlock(WithXorCheck(Joined({static_cast<std::uint8_t>(n)}, data.data(), n)));
    }
}

// A block is taken when the ROM answers ACK; three refusals or silences end
// the installation.
void cvRomBootMethod::sendBlock(const Bytes& block) {
    for (int tries = 0; tries < kBlockTries; ++tries) {
        try {
            // A repeat sends the identical block. A timeout uses up a try just as a refusal does,
            // while other port exceptions end the transfer at once.
            Send(port_, block);
            if (ReadByte(port_, limits().romAnswerMs) == kBootAck) return;
        } catch (const cvPortTimeoutException&) {
        }
    }
    throw cvBootFatalFailureException("Downloader installation error: giving up");
}

// The empty block starts the program.
void cvRomBootMethod::finish() {
    // Waits until the last block has left before the start block, and again afterwards so that it
    // is out before the caller touches the port.
    port_.drain();
    Send(port_, {0x00, 0x00});
    port_.drain();
}

int ProbeFamilyOne(cvSerialPort& port, BootEnvironment& environment, int speed) {
    // Asked for 460800, a newer ROM runs at that and gives 8; one that refuses is asked for 115200
    // with the short packet and gives 7.
    const Bytes newer = RatePacketFor(RatePacket::Newer, speed);
    try {
        SetLine8N1(port, 2400);
        Send(port, newer);
        const std::uint8_t answer = ReadByte(port, environment.timeouts().boot.romAnswerMs);
        if (answer == kBootAck) {
            SetPcSpeed(port, speed);
            return 8;
        }
        if (answer != kBootNak) return 0;
        // The older ROM refused the newer packet: leave that mode, then ask
        // again the older way, at most at its top speed.
        const int olderSpeed = std::min(speed, kOlderRomTopSpeed);
        port.drain();
        Send(port, {0x54, 0x05});
        port.drain();
        environment.sleep(50);
        // Drops anything received since the refusal, so that a stale byte is not read as the
        // answer to the short packet.
        port.purgeInput();
        Send(port, RatePacketFor(RatePacket::Short, olderSpeed));
        if (ReadByte(port, environment.timeouts().boot.romAnswerMs) != kBootAck) return 0;
        SetPcSpeed(port, olderSpeed);
        return 7;
    } catch (const cvPortTimeoutException&) {
        return 0;
    }
}

}  // namespace ostrel
