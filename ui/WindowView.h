// The controller's view with windows: the splash, the main window and the
// message boxes. Job events arrive here as Qt events of the main thread and
// go on to the controller.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "app/AppView.h"
#include "ui/MainDialog.h"
#include "ui/Splash.h"

namespace ostrel {

class AppController;

class WindowView : public QObject, public AppView {
    Q_OBJECT
public:
    WindowView() = default;
    ~WindowView() override;
    // The controller that the window's buttons act on; set before InitInstance.
    void Attach(AppController& controller) { controller_ = &controller; }
    MainDialog* Window() const { return window_; }

    void ShowBanner(const std::string& productName, const std::string& productVersion) override;
    void Open(const std::string& caption, int displayOnStartUp) override;
    void SetCaption(const std::string& caption) override;
    void ShowStatus(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    void StoreInto(AppSettings& settings) override;
    void Close() override;
    void Beep() override;
    void BeginMonitoring() override;
    void EndMonitoring() override;
    void EnableStart(bool on) override;
    void DrawAttention(bool flash, bool raise) override;
    void EnterAutomationMode() override;
    void ShowClientOptions(const std::string& port) override;
    void SetVisible(bool visible) override;
    void ShowOutcome(int code, const std::string& text) override;
    void BeginPortRun(const std::vector<std::string>& ports, bool stoppable) override;
    void ShowPortResult(const std::string& port, int code, const std::string& text) override;
    void EndPortRun() override;
    void After(int ms, std::function<void()> next) override;
    void AfterBanner(std::function<void()> next) override;

signals:
    // The window was released at shutdown: the program may end.
    void Closed();

protected:
    bool event(QEvent* event) override;

private:
    AppController* controller_ = nullptr;
    QPointer<MainDialog> window_;
    QPointer<Splash> splash_;
};

}  // namespace ostrel
