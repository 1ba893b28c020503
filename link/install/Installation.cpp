#include "link/install/Installation.h"

#include <optional>
#include <string>

#include "core/Exceptions.h"
#include "core/JobContext.h"
#include "link/boot/BootSequence.h"
#include "link/boot/ProgramSource.h"
#include "link/command/cvCommandChannel.h"
#include "link/frame/Checks.h"
#include "link/frame/cvTargetLink.h"
#include "link/install/UdmImages.h"
#include "ostrel/Version.h"
#include "package/archive/Sources.h"
#include "core/FileNames.h"

namespace ostrel {
namespace {

// Every downloader and uploader starts at this speed.
constexpr int kSessionStartSpeed = 115200;
// These tries come on top of the repeats the frame layer makes for a refused or lost frame.
constexpr int kHandshakeTries = 10;

void InstallRamApplication(cvBootMethod& method, const JobContext& job, BootEnvironment& environment) {
    if (!job.firstIsBin) throw cvBootFatalFailureException("No selected binary to install in RAM");
    environment.setStatus("Installing the application in RAM...");
    try {
        method.sendProgram(*OpenFile(ListedFilePath(job.workingDir, job.binFiles.front())));
    } catch (const cvIOException&) {
        throw cvBootFatalFailureException("Cannot open or read the RAM application");
    }
}

void InstallDownloader(cvBootMethod& method, CpuFamily family, bool upload, UdmImages& images,
                       BootEnvironment& environment, CpuFamilyTable families) {
    environment.setStatus(std::string("Installing the ") + (upload ? "uploader" : "downloader") +
                          " in the Trivex's memory...");
    const DownloaderRow& row = DownloaderOf(family, "No downloader available for this CPU", families);
    try {
        if (BootsThroughUartMode(family, families)) {
            ProgramSource image(upload ? images.uploader : images.downloader);
            method.sendProgram(image);
            images = {};
        } else {
            method.sendProgram(*OpenSource(std::string(upload ? row.uploader : row.downloader), kBuiltinContainer));
        }
    } catch (const cvIOException&) {
        throw cvBootFatalFailureException("Cannot open or read the downloader");
    }
}

void SetRate(cvTargetLink& link, int rate) {
    cvCodeCommand command(NamedCommand("PORT_RATE"),
                          {static_cast<std::uint8_t>(rate >> 24), static_cast<std::uint8_t>(rate >> 16),
                           static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate)});
    std::optional<cvCommandChannel> own;
    cvCommandChannel* channel = cvCommandChannel::current();
    if (!channel) channel = &own.emplace(link);
    channel->execute(command);
    link.setSpeed(rate);
}

}  // namespace

CpuFamily bootAndInstall(cvTargetLink& link, const JobContext& job, bool upload, BootEnvironment& environment,
                         CpuFamilyTable families) {
    BootRequest request = BootRequest::of(job);
    request.families = families;
    BootResult boot = Boot(link.port(), request, environment);
    UdmImages images;
    if (BootsThroughUartMode(boot.family, families)) images = PrepareUdmImages(boot.family, job, environment);
    const bool ramApplication = job.ramExternal || job.ramInternal;
    link.port().beginPhase(ramApplication ? "application load" : upload ? "uploader load" : "downloader load");
    if (ramApplication)
        InstallRamApplication(*boot.method, job, environment);
    else
        InstallDownloader(*boot.method, boot.family, upload, images, environment, families);
    boot.method->finish();
    return boot.family;
}

std::uint8_t HandshakeMode(const JobContext& job) { return job.doNotSendTerminalData ? 2 : 1; }

std::array<std::uint16_t, 4> ProgramVersion() {
    return {static_cast<std::uint16_t>(version::major), static_cast<std::uint16_t>(version::minor),
            static_cast<std::uint16_t>(version::patch), static_cast<std::uint16_t>(version::tweak)};
}

void DownloaderHandshake(cvTargetLink& link, int rate, std::uint8_t mode, BootEnvironment& environment) {
    const std::uint32_t now = environment.secondsSinceEpoch();
    link.port().beginPhase("handshake");
    link.setSpeed(kSessionStartSpeed);
    const BootTimeouts& limits = environment.timeouts().boot;
    link.resynchronise(limits.handshakeResyncMs);

    std::array<std::uint8_t, 9> payload{};
    const auto version = ProgramVersion();
    for (std::size_t i = 0; i < version.size(); ++i) payload[i] = static_cast<std::uint8_t>(version[i]);
    payload[4] = mode;
    PutBigEndian32(payload.data() + 5, now);

    bool acknowledged = false;
    for (int i = 0; i < kHandshakeTries && !acknowledged; ++i) {
        try {
            link.sendFrame(payload.data(), static_cast<int>(payload.size()), limits.handshakeMs);
            if (link.receiveAnswer(limits.handshakeMs) != Answer::Ack) throw cvVersionErrorException();
            acknowledged = true;
        } catch (const cvPortException&) {
            // This try is used up.
        }
    }
    if (!acknowledged) throw cvSessionFailedException();

    try {
        SetRate(link, rate);
    } catch (const cvStopException&) {
        throw;
    } catch (const cvBaseException&) {
        throw cvSessionFailedException();
    }
}

}  // namespace ostrel
