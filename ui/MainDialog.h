// ostrel's main window: the Download, General and Advanced pages (and the
// Remote page in automation mode) on the shared sheet window, whose panel
// follows the first running job: elapsed time, rate, RAM and flash sizes,
// flash type, status and detail. When several jobs run, the per-port list
// shows one row per port.
#pragma once

#include "ui/RateMeter.h"
#include "ui/SheetWindow.h"

namespace ostrel {

class AppController;
class AdvancedPage;
class DownloadPage;
class GeneralPage;
class RemotePage;

class MainDialog : public SheetWindow {
    Q_OBJECT
public:
    explicit MainDialog(AppController& controller);

    void SetMonitoring(bool on) override;
    void PutMessage(const std::string& text);
    // How the window's download ended, in the detail line: green with a
    // tick, or red with a cross, until the next start.
    void ShowOutcome(bool passed, const std::string& text);
    // The flash and RAM figures are read again at the next update.
    void MarkFlashFigures() { flashFiguresMarked_ = true; }
    void UpdateMonitoring() override;

    // Automation mode (off): the controls are disabled and the Remote page
    // shows the options that clients store; on: back to the three pages.
    void EnableControls(bool on);
    // A client stored the options of a port.
    void ShowClientOptions(const std::string& port);

protected:
    void StartOrAbort() override;
    void Shutdown() override;
    std::uint32_t NominalRate() const override;

private:
    void UpdateFlashFigures(const std::string& port);
    void ClearOutcome();

    AppController& controller_;
    RemotePage* remotePage_ = nullptr;
    PortRates portRates_;
    QAction* outcomeIcon_ = nullptr;
    bool flashFiguresMarked_ = false;
};

}  // namespace ostrel
