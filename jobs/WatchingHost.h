// Passes everything the package asks to the job's host and watches what
// runs: it marks the job's phases on the port (target variables, erase, each
// file's stream, closing, reset) and notes when the target's variable list
// has been read (the first empty HWDETECT answer ends it).
#pragma once

#include <functional>

#include "package/interp/PackageHost.h"

namespace ostrel {

class cvSerialPort;

class WatchingHost : public PackageHost {
public:
    WatchingHost(PackageHost& inner, cvSerialPort& port, std::function<void()> onListRead)
        : inner_(inner), port_(port), onListRead_(std::move(onListRead)) {}

    void downloadFile(const std::string& name) override;
    void downloadEeprom(const std::vector<std::string>& names) override;
    void runCommand(const RemoteCommand& c) override;
    std::int32_t runIntegerCommand(const RemoteCommand& c) override;
    std::string runStringCommand(const RemoteCommand& c) override;
    void runDataCommand(const RemoteCommand& c, const DataHandler& h) override;
    void setDownloadingOtherFiles(bool active) override { inner_.setDownloadingOtherFiles(active); }
    void showStatus(const std::string& text) override { inner_.showStatus(text); }
    void postRuntimeMessage(const std::string& text) override { inner_.postRuntimeMessage(text); }
    void sleepMilliseconds(std::int32_t ms) override { inner_.sleepMilliseconds(ms); }
    BinaryHeaderInfo readBinaryHeader(const std::string& name) override { return inner_.readBinaryHeader(name); }
    void checkStop() override { inner_.checkStop(); }

private:
    void markCommand(const RemoteCommand& c);

    PackageHost& inner_;
    cvSerialPort& port_;
    std::function<void()> onListRead_;
};

}  // namespace ostrel
