// The classic main window: the Download, General and Advanced pages (and
// the Remote page while a remote client is connected) on the shared sheet
// window, whose panel follows the first running job: elapsed time, rate,
// flash size and type, checksum and status.
#pragma once

#include "ui/SheetWindow.h"

namespace ostrel {
class RemotePage;
}

namespace ostrel::classic {

class ClassicWindowHost;
struct ClassicJobEnd;

class ClassicMainDialog : public SheetWindow {
    Q_OBJECT
public:
    explicit ClassicMainDialog(ClassicWindowHost& host);

    void UpdateMonitoring() override;
    // The status line.
    void ShowStatus(const std::string& text);
    // A job ended: its status, and the flash and checksum it reached.
    void ShowResult(const ClassicJobEnd& end);

    // A remote client connected (true): the download controls are disabled
    // and the Remote page shows the options the client stores. Leaving
    // (false) restores the window.
    void SetRemoteMode(bool connected);
    bool InRemoteMode() const { return remotePage_ != nullptr; }
    // A client stored the options of `port` ("COM255": the default record).
    void ShowStoredOptions(const std::string& port);

protected:
    void StartOrAbort() override;
    void Shutdown() override;
    std::uint32_t NominalRate() const override;
    bool LockedOut() const override { return InRemoteMode(); }

private:
    void EnableControls(bool on);
    void ShowFlash(const std::string& name, const std::string& sizeText, const std::string& checksum);

    ClassicWindowHost& host_;
    RemotePage* remotePage_ = nullptr;
};

}  // namespace ostrel::classic
