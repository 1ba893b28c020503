// A package host that carries out remote commands, status, messages and
// pauses on the job's command channel. File and EEPROM statements need the
// download steps; this host refuses them with a clear message naming the
// file, so that packages made of commands alone (erasing, resetting) run.
#pragma once

#include "engine/jobs/JobFloor.h"
#include "package/interp/PackageHost.h"

namespace ostrel {

class CommandHost : public PackageHost {
public:
    explicit CommandHost(JobSession& session) : session_(session) {}

    void downloadFile(const std::string& name) override;
    void downloadEeprom(const std::vector<std::string>& names) override;
    void runCommand(const RemoteCommand& command) override;
    std::int32_t runIntegerCommand(const RemoteCommand& command) override;
    std::string runStringCommand(const RemoteCommand& command) override;
    void runDataCommand(const RemoteCommand& command, const DataHandler& onData) override;
    void setDownloadingOtherFiles(bool active) override { downloadingOtherFiles_ = active; }
    void showStatus(const std::string& text) override;
    void postRuntimeMessage(const std::string& text) override;
    void sleepMilliseconds(std::int32_t milliseconds) override;
    BinaryHeaderInfo readBinaryHeader(const std::string& name) override;
    void checkStop() override;

private:
    JobSession& session_;
    bool downloadingOtherFiles_ = false;
};

}  // namespace ostrel
