// The classic main window: the sheet of the Download, General and Advanced
// pages (and the Remote page while a remote client is connected) above, the
// monitoring panel of the window's download below (Start/Abort, progress,
// elapsed time, rate, flash size and type, checksum, status), and Help,
// Hide and Exit. The panel follows the first running job on a 200 ms timer.
#pragma once

#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include "ui/HelpPages.h"
#include "ui/RateMeter.h"

namespace ostrel {
class MonitoringPanel;
class RemotePage;
class SheetPage;
}  // namespace ostrel

namespace ostrel::classic {

class ClassicAdvancedPage;
class ClassicDownloadPage;
class ClassicGeneralPage;
class ClassicWindowHost;

class ClassicMainDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMonitoringPeriodMs = 200;
    static constexpr int kWindowHelpContext = 0x20086;
    static constexpr const char* kRemoteCaption = "A remote client is connected";

    explicit ClassicMainDialog(ClassicWindowHost& host);
    ~ClassicMainDialog() override;

    QTabWidget& Sheet() { return *sheet_; }
    void RefreshPages();
    // The active page writes its controls into the settings.
    void SavePages();
    // The window's own caption; remote mode adds its suffix to it.
    void SetCaption(const QString& caption);

    void SetMonitoring(bool on);
    void EnableStart(bool on);
    // Timer 1: the panel reads the first job's figures.
    void UpdateMonitoring();

    // A remote client connected: the caption says so, the window flashes,
    // Start and the download controls are disabled and the Remote page
    // shows the options the client stores. Leaving undoes all of it.
    void EnterRemoteMode();
    void LeaveRemoteMode();
    bool InRemoteMode() const { return remotePage_ != nullptr; }
    // A client stored the options of `port` ("COM255": the default record).
    void ShowStoredOptions(const std::string& port);

    void HideToTray();
    void RestoreFromTray();
    bool InTray() const { return tray_ != nullptr; }
    void ShowAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenus();
    void OnPageChanged(int index);
    void EnableControls(bool on);
    void ShowCaption();

    ClassicWindowHost& host_;
    HelpPages help_;
    QTabWidget* sheet_;
    ClassicDownloadPage* downloadPage_;
    ClassicGeneralPage* generalPage_;
    ClassicAdvancedPage* advancedPage_;
    SheetPage* activePage_ = nullptr;
    RemotePage* remotePage_ = nullptr;
    MonitoringPanel* panel_;

    QString caption_;
    QTimer timer_;
    bool monitoring_ = false;
    QElapsedTimer started_;
    RateMeter rateMeter_;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace ostrel::classic
