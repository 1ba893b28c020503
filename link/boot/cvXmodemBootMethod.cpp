#include "link/boot/cvXmodemBootMethod.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "core/Exceptions.h"
#include "link/boot/ProgramSource.h"
#include "link/boot/cvRomBootMethod.h"
#include "link/firstStage/FirstStage.h"

namespace ostrel {
namespace {

// The ROM takes the speed as an ASCII digit.
constexpr RateCode kXmodemRates[] = {
    {2400, '1'}, {4800, '2'}, {9600, '3'}, {19200, '4'}, {38400, '5'}, {57600, '6'}, {115200, '7'},
};

constexpr int kWakeTopSpeed = 115200;
constexpr int kSecondStageTopSpeed = 460800;
constexpr std::size_t kXmodemData = 128;
constexpr std::uint8_t kSoh = 0x01;
constexpr std::uint8_t kEot = 0x04;

}  // namespace

cvXmodemBootMethod::cvXmodemBootMethod(cvSerialPort& port, BootEnvironment& environment, int requestedSpeed)
    : cvBootMethod(port, environment), requestedSpeed_(requestedSpeed) {}

bool cvXmodemBootMethod::connect() {
    // A request for 921600 wakes the ROM at 115200, digit '7'; the full request, capped at 460800,
    // is used again for the second stage.
    const int speed = std::min(requestedSpeed_, kWakeTopSpeed);
    const std::uint8_t code = RateCodeOf(kXmodemRates, speed);
    try {
        SetLine8N1(port_, 2400);
        Send(port_, {code});
        // The digit has to leave at 2400 before the port changes speed. The NAK is then read at
        // the new speed, where it is the XMODEM receiver's sign that it is ready.
        environment_.sleep(100);
        SetPcSpeed(port_, speed);
        return ReadByte(port_, limits().xmodemWakeMs) == kBootNak;
    } catch (const cvPortTimeoutException&) {
        return false;
    }
}

void cvXmodemBootMethod::sendProgram(cvNamedSource& program) {
    if (sendDirectly_) {
        sendXmodem(program);
        return;
    }
    ProgramSource firstStage(XmodemFirstStage());
    sendXmodem(firstStage);
    auto secondStage = cvRomBootMethod::secondStage(port_, environment_);
    secondStage->setSpeed(std::min(requestedSpeed_, kSecondStageTopSpeed));
    secondStage->sendProgram(program);
    secondStage->finish();
}

// Blocks of 128 data bytes numbered from 1, zero-filled after the end, each
// with the 8-bit sum of its data; then EOT. Every one must be acknowledged.
void cvXmodemBootMethod::sendXmodem(cvNamedSource& source) {
    std::uint8_t number = 1;
    std::array<std::uint8_t, kXmodemData> data;
    for (;;) {
        data.fill(0);
        if (ReadChunk(source, data.data(), data.size()) == 0) break;
        Bytes block = Joined({kSoh, number, static_cast<std::uint8_t>(0xFF - number)}, data.data(), data.size());
        block.push_back(static_cast<std::uint8_t>(std::accumulate(data.begin(), data.end(), 0u)));
        Send(port_, block);
        expectAck();
        ++number;
    }
    Send(port_, {kEot});
    expectAck();
}

void cvXmodemBootMethod::expectAck() {
    // Zero is not ACK, so silence ends the download just as a refusal does, with no block sent
    // again.
    std::uint8_t answer = 0;
    try {
        answer = ReadByte(port_, limits().xmodemAckMs);
    } catch (const cvPortTimeoutException&) {
    }
    if (answer != kBootAck) throw cvBootFatalFailureException("Download failed");
}

}  // namespace ostrel
