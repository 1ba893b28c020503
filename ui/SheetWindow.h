// The frame that both programs' main windows share: the sheet of settings
// pages above, the monitoring panel of the window's download below, Help,
// Hide and Exit, About in a Help menu and in the window's context menu, the
// notification icon, F1, and a 200 ms timer for the panel. What the panel
// shows and what the buttons do is the program's.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <span>
#include <string>
#include <vector>

#include "ui/HelpPages.h"
#include "ui/MonitoringPanel.h"
#include "ui/RateMeter.h"

namespace ostrel {

class PortJobList;
class SheetPage;

class SheetWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMonitoringPeriodMs = 200;
    static constexpr int kWindowHelpContext = 0x20086;

    struct Product {
        std::string name;
        std::string version;
        const char* buildDateLabel = "Build Date :";
    };

    ~SheetWindow() override;

    QTabWidget& Sheet() { return *sheet_; }
    // Every settings page takes the settings again.
    void RefreshPages();
    // The active page writes its controls into the settings.
    void SavePages();

    // On: the window's download runs (Abort, pages disabled, the rate
    // measured from now); off: back to Start.
    virtual void SetMonitoring(bool on);
    void EnableStart(bool on);
    // Timer 1: the panel reads the figures of the job it follows.
    virtual void UpdateMonitoring() = 0;

    // A run on several ports: Start and the pages stay disabled from its
    // first start to its last end, the panel follows the first job and
    // the per-port list shows every port. A `stoppable` run (a station)
    // offers Abort instead of a disabled Start.
    void BeginPortRun(const std::vector<std::string>& ports, bool stoppable);
    void ShowPortResult(const std::string& port, bool passed, const std::string& text);
    void EndPortRun();

    // Into the notification area; on a desktop without one the window is
    // minimised instead, and the first time says why.
    void HideToTray();
    void RestoreFromTray();
    bool InTray() const { return tray_ != nullptr; }
    void ShowAbout();
    void OpenHelp(int context) const { help_.Open(context); }

protected:
    SheetWindow(const std::string& helpDir, Product product, std::span<const PanelRow> panelRows);

    // Building: the settings pages in order, then FinishPages.
    void AddPage(SheetPage* page, const char* title);
    void FinishPages();

    // The buttons' actions and the line's nominal rate.
    virtual void StartOrAbort() = 0;
    virtual void Shutdown() = 0;
    virtual std::uint32_t NominalRate() const = 0;
    // Start and the pages stay disabled after a download (remote mode).
    virtual bool LockedOut() const { return false; }

    // Enables or disables the tab bar, the panel's `controls`, Help and Exit.
    void EnablePanel(bool on, std::span<const int> controls);

    MonitoringPanel& Panel() { return *panel_; }
    PortJobList& PortList() { return *portList_; }
    bool Monitoring() const { return monitoring_; }
    std::int64_t Elapsed() const { return started_.elapsed(); }
    std::uint32_t SampleRate(std::int64_t elapsedMs, std::int64_t bytes) { return rateMeter_.Sample(elapsedMs, bytes); }
    const std::vector<SheetPage*>& Pages() const { return pages_; }

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenus();
    void TellNoNotificationArea();
    void OnPageChanged(int index);

    Product product_;
    HelpPages help_;
    QTabWidget* sheet_;
    MonitoringPanel* panel_;
    PortJobList* portList_;
    bool portRun_ = false;
    bool portRunStoppable_ = false;
    std::vector<SheetPage*> pages_;
    SheetPage* activePage_ = nullptr;
    QTimer timer_;
    bool monitoring_ = false;
    QElapsedTimer started_;
    RateMeter rateMeter_;
    QSystemTrayIcon* tray_ = nullptr;
    QPointer<QWidget> noTrayNote_;
    bool toldNoTray_ = false;
};

}  // namespace ostrel
