// The job options that automation clients prepare per port: one record per
// port name, created on first use, plus the default record of "COM255" (all
// ports) used by automation starts on a port without a record of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DownloadOptions.h"

namespace ostrel {

inline constexpr int kAllPortsNumber = 255;

// What a client passes when it stores the options of a port. The three file
// lists are texts in which every file name is followed by "|".
struct ClientOptions : JobOptions {
    int portNumber = 0;
    std::uint32_t speed = 0;
    std::string directory;
    std::string binaries;
    std::string eeproms;
    std::string cusFiles;
    CpuFamily cpuFamily = kCpuAutoDetect;
};

// The pieces of a "|"-terminated list: the text before each "|". Text after
// the last "|" is not a file.
std::vector<std::string> SplitTerminatedList(const std::string& text);

class ClientOptionRecords {
public:
    ClientOptionRecords();

    // Stores a client's options: port 255 writes the default record, any
    // other port its own record (created when missing). Returns the record.
    DownloadOptions& SetOptions(const ClientOptions& options);

    // The record of a port name (exact match), or nullptr.
    DownloadOptions* Find(const std::string& port);

    DownloadOptions& DefaultRecord() { return defaultRecord_; }
    const std::vector<DownloadOptions>& Records() const { return records_; }

private:
    DownloadOptions defaultRecord_;
    std::vector<DownloadOptions> records_;
};

}  // namespace ostrel
