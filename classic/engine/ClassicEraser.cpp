/*
 * Asks the downloader to erase flash and follows the work part by part, showing address and
 * progress. EraseFlash() opens the exchange, EraseSteps() reads the step count and confirms it,
 * and EraseStep() waits for the end of each part. Once an erase has been requested, 0xEF is sent
 * on success and on failure alike.
 */
#include "classic/engine/ClassicEraser.h"

#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicWire.h"

namespace ostrel::classic {
namespace {

constexpr std::uint8_t ERASE_REQUEST = 0xE0;
constexpr std::uint8_t ERASE_STARTED = 0xE9;
constexpr std::uint8_t ERASE_END = 0xEF;
constexpr std::size_t kReportLength = 6;

// One step: its address report (shown when it comes in time), then 0xEF.
bool EraseStep(ClassicSession& s) {
    std::uint8_t report[kReportLength];
    // A late or short report is passed over; only a complete one with a wrong first byte fails the
    // step.
    if (s.port.readExact(report, kReportLength, s.timings.eraseReport) == kReportLength) {
        if (report[0] != ERASE_REQUEST) return false;
        s.state.setStatus(Format("Erasing at address 0x%08X", wire::Little32(report + 1)));
    }
    s.port.pause(2);
    return s.port.waitFor(ERASE_END, s.timings.eraseStepEnd);
}

bool EraseSteps(ClassicSession& s) {
    const auto steps = s.port.readByte(s.timings.eraseStart);
    // A second byte must arrive as well, but its value is not used.
    if (!steps || !s.port.readByte(s.timings.eraseStart)) return false;
    s.port.writeByte(wire::ACK);
    for (int k = 1; k <= *steps; ++k) {
        if (!EraseStep(s)) return false;
        // With four steps this shows 0, 25, 50 and 75. A count of 0 skips the loop, so it never
        // divides by zero.
        s.state.setProgress((k - 1) * 100 / *steps);
    }
    return true;
}

}  // namespace

bool EraseFlash(ClassicSession& s) {
    s.state.setProgress(0);
    s.state.setStatus("Erasing FLASH...");
    if (!s.facts.erases(s.job)) return s.port.writeByte(ERASE_END), true;
    s.port.writeByte(ERASE_REQUEST);
    if (!s.port.waitFor(ERASE_STARTED, s.timings.eraseStart)) {
        s.port.writeByte(ERASE_END);
        return s.stopped() ? false : s.state.fail(code::kEraseStart, "Flash erasing error 1");
    }
    const bool erased = EraseSteps(s);
    s.port.writeByte(ERASE_END);
    if (erased) return true;
    return s.stopped() ? false : s.state.fail(code::kEraseStep, "Flash erasing error 2");
}

}  // namespace ostrel::classic
