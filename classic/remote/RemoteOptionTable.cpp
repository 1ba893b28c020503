/*
 * Turns the records that remote clients store into ClassicJob values, kept in a map by port name
 * under one mutex. Store writes a whole job over the port's earlier one, and JobFor and Stored
 * hand out copies, so a caller never holds a reference into the map. The constructor enters the
 * default record and no code here erases an entry, so the fallback in JobFor finds one.
 */
#include "classic/remote/RemoteOptionTable.h"

#include <algorithm>

#include "settings/PortMap.h"

namespace ostrel::classic {
namespace {

const std::string kDefaultPort = PortNameOf(kDefaultOptionsPort);

// The fields that a remote client does not set.
ClassicJob FixedFields(ClassicJob job) {
    job.downloadPlace = DownloadPlace::Flash;
    job.sendFF = false;
    job.noTerminalData = false;
    job.upload = false;
    job.eraseCustomizationBinary = false;
    job.uploadFileName.clear();
    job.uploadStartAddress = 0;
    job.uploadSize = 0;
    job.tryNumber = 20;
    job.windowStart = false;
    return job;
}

}  // namespace

// Until a client stores one, the default record is the job's own defaults
// with the fields above fixed.
RemoteOptionTable::RemoteOptionTable() { jobs_[kDefaultPort] = FixedFields(ClassicJob{}); }

// Touches no member, so it runs without the lock. FixedFields comes last and overrides whatever
// the fields it covers held before.
ClassicJob RemoteOptionTable::JobOf(const SetOptionsRecord& record) {
    ClassicJob job;
    job.portName = PortNameOf(record.port);
    job.rate = std::to_string(record.rate);
    job.workingDirectory = record.workingDirectory;
    job.binaries = record.binaries;
    job.eepromFiles = record.eepromFiles;
    job.customizationFiles = record.customizationFiles;
    job.eraseFirmwareBinary = record.eraseFirmwareBinary;
    job.eraseObjects = record.eraseObjects;
    job.eraseCustomizationFiles = record.eraseCustomizationFiles;
    job.eraseWholeFlash = record.eraseWholeFlash;
    job.reset = record.reset;
    job.startAddress = record.startAddress;
    job.cpuType = static_cast<int>(record.cpuType);
    return FixedFields(std::move(job));
}

std::string RemoteOptionTable::Store(const SetOptionsRecord& record) {
    ClassicJob job = JobOf(record);
    // The name is copied out before the job is moved into the map, since it serves as key and
    // result.
    std::string port = job.portName;
    std::lock_guard lock(mutex_);
    jobs_[port] = std::move(job);
    return port;
}

ClassicJob RemoteOptionTable::JobFor(const std::string& port) const {
    std::lock_guard lock(mutex_);
    auto found = jobs_.find(port);
    ClassicJob job = found != jobs_.end() ? found->second : jobs_.at(kDefaultPort);
    // A fallback job does not carry the asked port's name: JobFor("COM7") without a COM7 record
    // gives the default's options with portName "COM7".
    job.portName = port;
    return job;
}

// In port order: COM2 before COM10.
std::vector<std::string> RemoteOptionTable::Ports() const {
    // The map orders names as text, "COM10" before "COM2", so the numbers are taken along for the
    // sort.
    std::vector<std::pair<int, std::string>> numbered;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [port, job] : jobs_) {
            if (port != kDefaultPort) numbered.emplace_back(PortNumberOf(port), port);
        }
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> ports{kDefaultPort};
    for (auto& [number, port] : numbered) ports.push_back(std::move(port));
    return ports;
}

// Unlike JobFor there is no fallback: a port without its own record gives nullopt.
std::optional<ClassicJob> RemoteOptionTable::Stored(const std::string& port) const {
    std::lock_guard lock(mutex_);
    auto found = jobs_.find(port);
    if (found == jobs_.end()) return std::nullopt;
    return found->second;
}

}  // namespace ostrel::classic
