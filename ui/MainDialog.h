// The main window: the sheet of settings pages above, the monitoring panel
// of the window's download below (Start/Abort, progress, elapsed time,
// rate, target figures, status and detail), and Help, Hide and Exit. The
// panel follows the first running job on a 200 ms timer; when several jobs
// run, a list shows one row per port.
#pragma once

#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include "ui/HelpPages.h"
#include "ui/RateMeter.h"

namespace ostrel {

class AppController;
class AdvancedPage;
class DownloadPage;
class GeneralPage;
class MonitoringPanel;
class PortJobList;
class RemotePage;
class SettingsPage;

class MainDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMonitoringPeriodMs = 200;
    static constexpr int kWindowHelpContext = 0x20086;

    explicit MainDialog(AppController& controller);
    ~MainDialog() override;

    // The sheet: Download, General, Advanced, and room for more pages.
    QTabWidget& Sheet() { return *sheet_; }
    void RefreshPages();
    // The active page writes its controls into the settings.
    void SavePages();

    void SetMonitoring(bool on);
    void PutMessage(const std::string& text);
    void EnableStart(bool on);
    // The flash and RAM figures are read again at the next update.
    void MarkFlashFigures() { flashFiguresMarked_ = true; }
    // Timer 1: the panel reads the first job's figures.
    void UpdateMonitoring();

    // Automation mode (off): the controls are disabled and the Remote page
    // shows the options that clients store; on: back to the three pages.
    void EnableControls(bool on);
    // A client stored the options of a port.
    void ShowClientOptions(const std::string& port);

    void HideToTray();
    void RestoreFromTray();
    bool InTray() const { return tray_ != nullptr; }
    void ShowAbout();
    void OpenHelp(int context) const { help_.Open(context); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildMenus();
    void OnPageChanged(int index);
    void UpdateFlashFigures(const std::string& port);

    AppController& controller_;
    HelpPages help_;
    QTabWidget* sheet_;
    DownloadPage* downloadPage_;
    GeneralPage* generalPage_;
    AdvancedPage* advancedPage_;
    SettingsPage* activePage_ = nullptr;
    RemotePage* remotePage_ = nullptr;

    MonitoringPanel* panel_;
    QPushButton* startAbort_;
    QProgressBar* progress_;
    QLineEdit* elapsed_;
    QLineEdit* rate_;
    QLineEdit* ramSize_;
    QLineEdit* flashSize_;
    QLineEdit* flashType_;
    QLineEdit* status_;
    QLineEdit* detail_;
    PortJobList* jobList_;

    QTimer timer_;
    bool monitoring_ = false;
    QElapsedTimer started_;
    RateMeter rateMeter_;
    bool flashFiguresMarked_ = false;
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace ostrel
