#include "core/ClientOptionRecords.h"

#include <algorithm>

namespace ostrel {

std::vector<std::string> SplitTerminatedList(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', begin)) {
        pieces.push_back(text.substr(begin, bar - begin));
        begin = bar + 1;
    }
    return pieces;
}

// Until a client sets it, the default record reaches a family-1 target at
// 115200 bit/s.
ClientOptionRecords::ClientOptionRecords() {
    defaultRecord_.rate = "115200";
    defaultRecord_.cpuFamily = 1;
}

DownloadOptions* ClientOptionRecords::Find(const std::string& port) {
    auto it = std::find_if(records_.begin(), records_.end(), [&](const DownloadOptions& r) { return r.port == port; });
    return it == records_.end() ? nullptr : &*it;
}

DownloadOptions& ClientOptionRecords::SetOptions(const ClientOptions& in) {
    const std::string port = "COM" + std::to_string(in.portNumber);
    DownloadOptions* record = &defaultRecord_;
    if (in.portNumber != kAllPortsNumber) {
        record = Find(port);
        if (!record) record = &records_.emplace_back();
    }
    // The extra variables, the plug-in path, the waiting state and the reset
    // delay that other calls set stay as they are.
    DownloadOptions& r = *record;
    r.workingDir = in.directory;
    r.port = port;
    r.rate = std::to_string(in.speed);
    r.binFiles = SplitTerminatedList(in.binaries);
    r.eepromFiles = SplitTerminatedList(in.eeproms);
    r.cusFiles = SplitTerminatedList(in.cusFiles);
    static_cast<JobOptions&>(r) = in;
    r.cpuFamily = in.cpuFamily;
    r.tryNumber = 20;
    r.startPlugin = false;
    return r;
}

}  // namespace ostrel
