// What a job erases, where it downloads and what it reads back: the choices
// that the settings record, automation clients, a start's download options
// and the job's own context all carry. Each of them derives from this
// record, so a new choice is added here once and every adapter copies it.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel {

// Where the job downloads.
enum DownloadPlace : int { kPlaceFlash = 0, kPlaceExternalRam = 1, kPlaceInternalRam = 2 };

struct JobOptions {
    bool eraseObjects = false;
    bool eraseCustomization = false;
    bool eraseEmbrio = false;
    bool eraseWholeFlash = false;
    std::uint32_t startAddress = 0;  // for a plain .bin file
    bool reset = false;              // reset the target afterwards and wait for it
    int downloadPlace = kPlaceFlash;
    bool doNotSendTerminalData = false;  // only uploaded images may be downloaded
    bool upload = false;                 // read memory back instead
    bool uploadWhole = false;
    std::string uploadDirectory;
    std::string uploadFileName;
    std::uint32_t uploadStartAddress = 0;
    std::uint32_t uploadSize = 0;
    // Leave a serial driver's latency timer as it is instead of asking for
    // its low-latency mode.
    bool leaveLatencyAlone = false;

    bool operator==(const JobOptions&) const = default;
};

}  // namespace ostrel
