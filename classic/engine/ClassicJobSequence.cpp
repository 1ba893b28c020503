#include "classic/engine/ClassicJobSequence.h"

#include "classic/engine/ClassicBinary.h"
#include "classic/engine/ClassicBoot.h"
#include "classic/engine/ClassicCodes.h"
#include "classic/engine/ClassicCustomizationStep.h"
#include "classic/engine/ClassicEepromStep.h"
#include "classic/engine/ClassicEraser.h"
#include "classic/engine/ClassicFlashWriter.h"
#include "classic/engine/ClassicUploadStep.h"

namespace ostrel::classic {
namespace {

constexpr int kDownloaderRate = 2400;
constexpr std::uint8_t TERMINATE = 0x1C;
constexpr std::uint8_t TERMINATED = 0x1A;

}  // namespace

bool ClassicJobSequence::run() {
    if (!BootAndLoad(s_, programDirectory_) || !proceed()) return false;
    if (s_.job.downloadPlace == DownloadPlace::InternalRam) {
        // fail() serves here to set the job's final code and text for a success too, so its result
        // is not used.
        s_.state.fail(code::kSuccess, "Process successful");
        return true;
    }
    if (!connect() || !proceed()) return false;
    if (s_.job.downloadPlace == DownloadPlace::ExternalRam) return externalRam();
    return flash();
}

// Handshake at 2400 baud, version, speed change, start frame, flash.
bool ClassicJobSequence::connect() {
    if (!s_.port.setRate(kDownloaderRate)) {
        return s_.state.fail(code::kTargetSpeed, "Problem while setting target speed");
    }
    s_.state.setStatus("Trying to connect to remote part");
    if (!s_.port.handshake()) {
        // proceed() is asked first, so that when it refuses, no connection error is set.
        return proceed() && s_.state.fail(code::kCannotConnect, "Could not connect to remote part");
    }
    s_.state.setStatus("Connected");
    if (!CheckVersion(s_, version_) || !proceed()) return false;
    if (!ChangeSpeedAndStart(s_, seed_) || !proceed()) return false;
    if (!DetectFlash(s_)) return false;
    hooks_.flashDetected();
    hooks_.refresh();
    return proceed();
}

// The first binary into external RAM; the downloader hands over to it, so
// no termination follows.
bool ClassicJobSequence::externalRam() {
    if (s_.job.binaries.empty()) return s_.state.fail(code::kNoBinary, "No binary download");
    ClassicFlashWriter writer(s_);
    if (!writer.programFile(s_.job.binaries.front(), s_.job.startAddress) || !proceed()) return false;
    if (!writer.endOfDownload()) return false;
    s_.state.setStatus("Download successful");
    return true;
}

bool ClassicJobSequence::flash() {
    const ClassicJob& job = s_.job;
    if (s_.facts.binaryStep) {
        if (!EraseFlash(s_) || !proceed()) return false;
        if (s_.facts.eepromStep && (!RunEepromStep(s_) || !proceed())) return false;
        if (!binaries()) return false;
    } else if (job.upload || !(job.eraseObjects || job.eraseWholeFlash || job.eraseCustomizationFiles)) {
        // Reached by upload jobs and by jobs with nothing to erase, so no erase is requested.
        // DeriveJobFacts() leaves eepromStep false for an upload.
        if (s_.facts.eepromStep && !RunEepromStep(s_)) return false;
    } else {
        if (!EraseFlash(s_) || !proceed()) return false;
        if (s_.facts.eepromStep && !RunEepromStep(s_)) return false;
    }
    return proceed() && commonTail();
}

bool ClassicJobSequence::binaries() {
    const ClassicJob& job = s_.job;
    // multi can also be set for a single compressed binary, which then gets neither trailer nor
    // checksum and takes its address from the file.
    const bool terminalData = !job.noTerminalData && !s_.facts.multi;
    ClassicFlashWriter writer(s_);
    for (const std::string& name : job.binaries) {
        std::uint32_t address = job.startAddress;
        if (job.binaries.size() > 1 || s_.facts.multi) {
            ClassicBinary binary;
            // A file that cannot be opened gets address 0 here; programFile() opens it again
            // before sending anything and reports the error.
            address = binary.open(job.pathOf(name)) ? binary.loadAddress() : 0;
        }
        if (!writer.programFile(name, address) || !proceed()) return false;
        // Has to come before endOfDownload(), because the trailer goes out as a data frame right
        // behind the binary.
        if (terminalData && (!writer.sendTrailer(job.binaries.front()) || !proceed())) return false;
        if (!writer.endOfDownload() || !proceed()) return false;
    }
    if (terminalData) {
        s_.state.setChecksum(s_.lanes);
        if (!writer.sendChecksum()) return false;
        hooks_.refresh();
    }
    s_.state.setStatus("Download successful");
    return proceed();
}

bool ClassicJobSequence::commonTail() {
    // DeriveJobFacts() leaves customizationStep false for an upload, so at most one of these two
    // steps runs.
    if (s_.facts.customizationStep && (!RunCustomizationStep(s_) || !proceed())) return false;
    if (s_.job.upload && (!RunUploadStep(s_) || !proceed())) return false;
    return terminate();
}

bool ClassicJobSequence::terminate() {
    s_.port.writeByte(TERMINATE);
    s_.state.setStatus("Terminating remote downloader...");
    if (!s_.port.waitFor(TERMINATED, s_.timings.terminateAnswer)) {
        return proceed() && s_.state.fail(code::kMayHaveFailed, "Process may have failed");
    }
    if (s_.job.reset) {
        s_.state.setStatus("Waiting for target reset...");
        s_.state.setProgress(0);
        // A station's module may leave the line at its reset: the wait for
        // its departure, which must see that, takes this pause's place.
        if (!s_.job.station && !s_.port.pause(s_.timings.resetWait)) return false;
    }
    s_.state.fail(code::kSuccess, "Process successful");
    return true;
}

}  // namespace ostrel::classic
