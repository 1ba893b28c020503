// The downloader's own options, read from the module's settings.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/Clock.h"
#include "sim/core/ModuleConfig.h"
#include "sim/downloader/Reply.h"

namespace ostrel::sim::downloader {

struct ScriptedReply {
    unsigned occurrence = 0;  // 0: every time; K: only the K-th time
    Reply reply;
};

struct DownloaderSettings {
    unsigned busyAnswers = 0;  // "still working" answers before each storage answer
    Milliseconds busyInterval{10};
    Milliseconds resyncAfter{30};      // quiet time after which CTS drops
    std::uint32_t baudRate = 115200;   // the rate the downloader starts at
    std::uint32_t uploadBlock = 4096;  // first block size of an upload
    bool refuseHello = false;          // answer the host's version hello with NAK
    bool echoChecks = false;           // GET_FWCKSUM gives back the check value the host sent
    std::map<std::uint8_t, std::vector<ScriptedReply>> replies;

    // The scripted reply for the count-th run of a command, if any.
    const Reply* scripted(std::uint8_t code, unsigned count) const;
};

// Reads the settings; false with a message naming the option at fault.
bool readDownloaderSettings(const ModuleConfig& config, DownloaderSettings& settings, std::string& error);
// The settings of a configuration that was checked at start-up.
DownloaderSettings checkedDownloaderSettings(const ModuleConfig& config);

}  // namespace ostrel::sim::downloader
