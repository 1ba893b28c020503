#include "link/boot/BootSequence.h"

#include <string>

#include "core/Exceptions.h"
#include "core/JobContext.h"
#include "link/boot/cvBasebandBootMethod.h"
#include "link/boot/cvRomBootMethod.h"
#include "link/boot/cvSumBootMethod.h"
#include "link/boot/cvXmodemBootMethod.h"
#include "link/boot/cvUartBootMethod.h"

namespace ostrel {
namespace {

constexpr const char* kCannotBoot = "Cannot boot up the remote target";
constexpr int kDetectPauseMs = 10;

// Whether the method of one family serves the other as it is.
bool SameRomMethod(const BootParameters& a, const BootParameters& b) {
    return a.protocol == b.protocol && a.romWakeSpeed == b.romWakeSpeed && a.ratePacket == b.ratePacket;
}

// Tries per attempt X times attempts N, with the family's pause after each
// failure; `forever`: without a limit until a module answers.
void Wake(cvBootMethod& method, const DownloaderRow& row, int attempts, bool forever, BootEnvironment& environment) {
    const int tries = row.triesPerAttempt * attempts;
    if (forever) environment.setStatus(kWaitingForModule);
    for (int i = 0; forever || i < tries; ++i) {
        if (method.connect()) return;
        if (!forever)
            environment.setStatus("Starting up the target (attempt #" + std::to_string(i / row.triesPerAttempt + 1) +
                                  ")");
        if (row.pauseMs > 0) environment.sleep(row.pauseMs);
    }
    throw cvBootNoConnectException("Cannot boot up the remote target: giving up");
}

CpuFamily Detect(cvSerialPort& port, const BootRequest& request, BootEnvironment& environment) {
    const bool forever = request.waitForModule;
    if (forever) environment.setStatus(kWaitingForModule);
    for (int i = 0; forever || i < request.tryNumber; ++i) {
        if (const CpuFamily family = Autodetect(port, request.rate, environment)) return family;
        if (!forever)
            environment.setStatus("Please reset the board to perform autodetection (attempt #" + std::to_string(i) +
                                  ")");
        environment.sleep(kDetectPauseMs);
    }
    throw cvBootUnknownCpuException("Cannot boot up the remote target: autodetection failed");
}

// Without either flag the method keeps its own placement. With both set, both must be supported
// and the internal RAM is selected last.
void ChooseRam(cvBootMethod& method, const BootRequest& request) {
    if (request.ramExternal) {
        if (!method.supportsRam(true))
            throw cvBootFatalFailureException("Cannot download the software in the external RAM");
        method.selectRam(true);
    }
    if (request.ramInternal) {
        if (!method.supportsRam(false))
            throw cvBootFatalFailureException("Cannot download the software in the internal RAM");
        method.selectRam(false);
    }
}

bool ProbeBaseband(cvSerialPort& port, BootEnvironment& environment) {
    return cvBasebandBootMethod(port, environment, BasebandVariant::Family4, true).connect();
}

bool ProbeUartMode(cvSerialPort& port, BootEnvironment& environment, int rate) {
    try {
        return cvUartBootMethod(port, environment, 0, rate).connect();
    } catch (const cvStopException&) {
        // A stop has to end the whole detection, so it passes through before the general handler
        // below can turn it into "no answer".
        throw;
    } catch (const cvBaseException&) {
        return false;
    }
}

// "(" at 2400 bit/s wakes a family-1 ROM, fourteen of them at 4800 a
// family-3 ROM; both answer NAK.
CpuFamily ProbeRom(cvSerialPort& port, BootEnvironment& environment) {
    const int answerMs = environment.timeouts().boot.romProbeMs;
    try {
        SetLine8N1(port, 2400);
        Send(port, {0x28});
        // Just a time-out moves on to 4800 bit/s. A byte other than NAK ends the probe with 0 at
        // once. On a match the line stays at the speed at which the ROM answered.
        return ReadByte(port, answerMs) == kBootNak ? 1 : 0;
    } catch (const cvPortTimeoutException&) {
    }
    try {
        SetLine8N1(port, 4800);
        Send(port, Bytes(14, 0x28));
        return ReadByte(port, answerMs) == kBootNak ? 3 : 0;
    } catch (const cvPortTimeoutException&) {
        return 0;
    }
}

}  // namespace

BootRequest BootRequest::of(const JobContext& job) {
    return {job.cpuFamily, job.tryNumber, job.waitForModule, job.rate, job.ramExternal, job.ramInternal};
}

std::atomic<int>& AutodetectFailures() {
    static std::atomic<int> failures{0};
    return failures;
}

std::unique_ptr<cvBootMethod> CreateBootMethod(CpuFamily family, cvSerialPort& port, BootEnvironment& environment,
                                               int rate, CpuFamilyTable table) {
    const CpuFamilyDescriptor* row = FindFamily(family, table);
    if (!row) throw cvBootUnknownCpuException(kCannotBoot);
    const BootParameters& boot = row->boot;
    switch (boot.protocol) {
        case BootProtocol::Rom:
            return std::make_unique<cvRomBootMethod>(port, environment, boot.romWakeSpeed, boot.ratePacket);
        case BootProtocol::Xmodem: return std::make_unique<cvXmodemBootMethod>(port, environment, rate);
        case BootProtocol::Baseband: return std::make_unique<cvBasebandBootMethod>(port, environment, boot.baseband);
        case BootProtocol::Sum: return std::make_unique<cvSumBootMethod>(port, environment, rate);
        case BootProtocol::Uart: return std::make_unique<cvUartBootMethod>(port, environment, boot.uartFlavour, rate);
        case BootProtocol::None: break;
    }
    throw cvBootUnknownCpuException(kCannotBoot);
}

CpuFamily Autodetect(cvSerialPort& port, int rate, BootEnvironment& environment) {
    std::atomic<int>& failures = AutodetectFailures();
    if (ProbeBaseband(port, environment)) {
        failures = 0;
        return 4;
    }
    // The count is tested before it is raised: after five failed rounds from 0 it is 5, so the
    // sixth round probes the UART mode, and the eleventh does so again at 10. Beyond that the
    // probe stays off until a family-4 find resets the count.
    if ((failures == 5 || failures == 10) && ProbeUartMode(port, environment, rate)) {
        failures = 0;
        return 11;
    }
    // Raised before the remaining probes, so a find of family 2, 1 or 3 still counts as a round
    // without family 4 or UART mode.
    ++failures;
    if (cvXmodemBootMethod(port, environment, rate).connect()) return 2;
    // A module that began to answer during the family-2 probe is still caught in this round, and
    // the count is cleared again.
    if (ProbeBaseband(port, environment)) {
        failures = 0;
        return 4;
    }
    return ProbeRom(port, environment);
}

std::vector<int> BootRomRates(CpuFamily family) {
    const CpuFamilyDescriptor* row = FindFamily(family);
    std::span<const RateCode> table;
    if (row && row->boot.protocol == BootProtocol::Rom) table = RomRates();
    if (row && row->boot.protocol == BootProtocol::Sum) table = SumRates();
    std::vector<int> speeds;
    for (const RateCode& rate : table) speeds.push_back(rate.speed);
    return speeds;
}

BootResult Boot(cvSerialPort& port, const BootRequest& request, BootEnvironment& environment) {
    BootResult result{nullptr, request.family};
    port.beginPhase("wake-up");
    const CpuFamilyTable table = request.families;
    if (result.family != kCpuAutoDetect) {
        result.method = CreateBootMethod(result.family, port, environment, request.rate, table);
        const DownloaderRow& row = DownloaderOf(result.family, kCannotBoot, table);
        Wake(*result.method, row, request.tryNumber, request.waitForModule, environment);
    } else {
        // The probe that found the family has already woken its ROM.
        result.family = Detect(port, request, environment);
        result.method = CreateBootMethod(result.family, port, environment, request.rate, table);
    }

    port.beginPhase("ROM speed");
    const CpuFamilyDescriptor* woken = FindFamily(result.family, table);
    if (woken && woken->boot.probesGeneration) {
        const int probed = ProbeFamilyOne(port, environment, request.rate);
        if (probed == 0) throw cvBootNoConnectException("Cannot boot up the remote target: cannot reckon target");
        // A generation that boots otherwise than the one woken goes on with
        // its own method, at the speed the probe set.
        const CpuFamilyDescriptor* found = FindFamily(probed, table);
        if (found && !SameRomMethod(found->boot, woken->boot)) {
            result.method.reset();
            result.method = CreateBootMethod(probed, port, environment, request.rate, table);
            SetPcSpeed(port, request.rate);
        }
        result.family = probed;
        ChooseRam(*result.method, request);
    } else {
        ChooseRam(*result.method, request);
        if (!result.method->setSpeed(request.rate))
            throw cvBootFatalFailureException("Failed to boot up the remote target");
    }
    return result;
}

}  // namespace ostrel
