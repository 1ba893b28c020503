#include "sim/downloader/DownloaderSettings.h"

#include <cstdlib>

namespace ostrel::sim::downloader {

// An entry for exactly this run wins over an every-time entry, wherever the two stand in the list.
// With entries 0:A and 2:B, run 2 gets B and run 3 gets A. The pointer leads into replies, so it
// lasts only until that list changes.
const Reply* DownloaderSettings::scripted(std::uint8_t code, unsigned count) const {
    auto it = replies.find(code);
    if (it == replies.end()) return nullptr;
    const Reply* every = nullptr;
    for (const auto& entry : it->second) {
        if (entry.occurrence == count) return &entry.reply;
        // Keeps looking after an every-time entry, as an exact one may follow; of several
        // every-time entries the last wins.
        if (entry.occurrence == 0) every = &entry.reply;
    }
    return every;
}

namespace {

// Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, and "010" gives 8. The
// whole text must be consumed, and empty text needs its own test because its end pointer also
// stands on the terminator.
bool number(const std::string& text, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0';
}

// CODE[#K]=SCRIPT
bool scriptedReply(const std::string& text, DownloaderSettings& settings, std::string& error) {
    const auto eq = text.find('=');
    const std::string head = text.substr(0, eq);
    const auto hash = head.find('#');
    unsigned long code = 0, occurrence = 0;
    // An explicit #0 is refused, since occurrence 0 stands for "every time" in the stored entry
    // and is what a missing #K gives.
    if (eq == std::string::npos || !number(head.substr(0, hash), code) || code > 0xFF ||
        (hash != std::string::npos && (!number(head.substr(hash + 1), occurrence) || occurrence == 0))) {
        error = "--reply \"" + text + "\": expected CODE[#K]=SCRIPT";
        return false;
    }
    // Only the first '=' splits the option, so the script may contain more of them.
    auto reply = parseReplyScript(text.substr(eq + 1), error);
    if (!reply) {
        error = "--reply \"" + text + "\": " + error;
        return false;
    }
    settings.replies[static_cast<std::uint8_t>(code)].push_back({static_cast<unsigned>(occurrence), *reply});
    return true;
}

}  // namespace

bool readDownloaderSettings(const ModuleConfig& config, DownloaderSettings& settings, std::string& error) {
    unsigned long n = 0;
    if (const std::string* slow = config.setting("slow-flash")) {
        const auto colon = slow->find(':');
        unsigned long interval = settings.busyInterval.count();
        if (!number(slow->substr(0, colon), n) ||
            (colon != std::string::npos && !number(slow->substr(colon + 1), interval))) {
            error = "--slow-flash \"" + *slow + "\": expected N[:MS]";
            return false;
        }
        settings.busyAnswers = static_cast<unsigned>(n);
        settings.busyInterval = Milliseconds(interval);
    }
    if (const std::string* quiet = config.setting("resync-after")) {
        if (!number(*quiet, n) || n == 0) {
            error = "--resync-after \"" + *quiet + "\": expected milliseconds above 0";
            return false;
        }
        settings.resyncAfter = Milliseconds(n);
    }
    if (const std::string* rate = config.setting("downloader-rate")) {
        if (!number(*rate, n) || n == 0) {
            error = "--downloader-rate \"" + *rate + "\": expected a baud rate";
            return false;
        }
        settings.baudRate = static_cast<std::uint32_t>(n);
    }
    if (const std::string* block = config.setting("upload-block")) {
        if (!number(*block, n) || n == 0 || n > 8192) {
            error = "--upload-block \"" + *block + "\": expected 1 to 8192 bytes";
            return false;
        }
        settings.uploadBlock = static_cast<std::uint32_t>(n);
    }
    settings.refuseHello = config.setting("refuse-hello") != nullptr;
    settings.echoChecks = config.setting("echo-checks") != nullptr;
    if (auto it = config.settings.find("reply"); it != config.settings.end()) {
        for (const auto& text : it->second) {
            if (!scriptedReply(text, settings, error)) return false;
        }
    }
    return true;
}

// Expects a configuration that readDownloaderSettings has already accepted, because the result and
// the message are both dropped here.
DownloaderSettings checkedDownloaderSettings(const ModuleConfig& config) {
    DownloaderSettings settings;
    std::string ignored;
    readDownloaderSettings(config, settings, ignored);
    return settings;
}

}  // namespace ostrel::sim::downloader
