// The classic controller's view with windows: the splash, the main window
// and the message boxes, and the host the window asks for settings, actions
// and job figures. Job threads wake it with a Qt event; it then lets the
// controller handle what they posted, as it does every 200 ms.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "classic/app/ClassicView.h"
#include "classic/ui/ClassicMainDialog.h"
#include "classic/ui/ClassicWindowHost.h"
#include "ui/Splash.h"

namespace ostrel::classic {

class ClassicController;

class ClassicWindowView : public QObject, public ClassicView, public ClassicWindowHost {
    Q_OBJECT
public:
    // The Qt event type of a job thread's wake-up.
    static constexpr int kWakeUpEvent = 0x8065;
    // Where a remote client's stored options come from.
    using StoredOptionsLookup = std::function<std::optional<ClassicJob>(const std::string& port)>;

    ClassicWindowView();
    ~ClassicWindowView() override;
    // The controller the window acts on; set before its InitInstance.
    void Attach(ClassicController& controller);
    void SetStoredOptions(StoredOptionsLookup lookup) { storedOptions_ = std::move(lookup); }
    // Called once the main window is open (the remote-control service starts there).
    void SetOpenedHook(std::function<void()> opened) { opened_ = std::move(opened); }
    ClassicMainDialog* Window() const { return window_; }

    // ClassicView
    void ShowBanner(const std::string& productName, const std::string& productVersion) override;
    void Open(const std::string& caption, int displayOnStartUp) override;
    void SetCaption(const std::string& caption) override;
    void ShowStatus(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    void StoreInto(ClassicSettings& settings) override;
    void Close() override;
    void Beep() override;
    void BeginMonitoring() override;
    void EndMonitoring() override;
    void EnableStart(bool on) override;
    void DrawAttention(bool flash, bool raise) override;
    void ShowClientOptions(const std::string& port) override;
    void SetVisible(bool visible) override;
    void ShowResult(const ClassicJobEnd& end) override;
    void SetRemoteMode(bool connected) override;
    void BeginPortRun(const std::vector<std::string>& ports, bool stoppable) override;
    void ShowPortResult(const std::string& port, int code, const std::string& text) override;
    void EndPortRun() override;
    void After(int ms, std::function<void()> next) override;

    // ClassicWindowHost
    ClassicSettings& Settings() override;
    std::string ModuleDir() const override;
    std::string ProductName() const override;
    std::string ProductVersion() const override;
    void StartOrAbort() override;
    void NextModule(const std::string& port) override;
    void Shutdown() override;
    std::optional<ClassicJobDisplay> WindowJob() override;
    std::optional<ClassicJob> StoredOptions(const std::string& port) const override;
    std::optional<ClassicJobDisplay> JobOn(const std::string& port) override;
    std::vector<ClassicJobDisplay> RunningJobs() override;

signals:
    // The window was released at shutdown: the program may end.
    void Closed();

protected:
    bool event(QEvent* event) override;

private:
    ClassicController* controller_ = nullptr;
    StoredOptionsLookup storedOptions_;
    std::function<void()> opened_;
    QPointer<ClassicMainDialog> window_;
    std::unique_ptr<Splash> splash_;
    QTimer events_;
};

}  // namespace ostrel::classic
