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

class ClassicMainDialog : public SheetWindow {
    Q_OBJECT
public:
    static constexpr const char* kRemoteCaption = "A remote client is connected";

    explicit ClassicMainDialog(ClassicWindowHost& host);

    // The window's own caption; remote mode adds its suffix to it.
    void SetCaption(const QString& caption);
    void UpdateMonitoring() override;

    // A remote client connected: the caption says so, the window flashes,
    // Start and the download controls are disabled and the Remote page
    // shows the options the client stores. Leaving undoes all of it.
    void EnterRemoteMode();
    void LeaveRemoteMode();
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
    void ShowCaption();

    ClassicWindowHost& host_;
    RemotePage* remotePage_ = nullptr;
    QString caption_;
};

}  // namespace ostrel::classic
