#include "classic/ui/ClassicWindowView.h"

#include <QApplication>
#include <QMessageBox>

#include "classic/app/ClassicController.h"
#include "classic/ui/ClassicSplash.h"

namespace ostrel::classic {

ClassicWindowView::ClassicWindowView() {
    events_.setInterval(SheetWindow::kMonitoringPeriodMs);
    connect(&events_, &QTimer::timeout, this, [this] {
        if (controller_) controller_->HandlePendingEvents();
    });
}

// The QPointer is null once Qt has deleted the window, so nothing is deleted twice; a window still
// waiting for its deferred deletion goes here, while the host it refers to still exists.
ClassicWindowView::~ClassicWindowView() { delete window_; }

// postEvent may be called from any thread and takes ownership of the new event; event() then
// receives it on the view's thread.
void ClassicWindowView::Attach(ClassicController& controller) {
    controller_ = &controller;
    // Called on a job thread: only posts.
    controller.SetEventWakeUp(
        [this] { QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kWakeUpEvent))); });
}

// Other events must reach QObject, which handles deferred deletion and queued calls.
bool ClassicWindowView::event(QEvent* event) {
    if (static_cast<int>(event->type()) != kWakeUpEvent) return QObject::event(event);
    if (controller_) controller_->HandlePendingEvents();
    return true;
}

void ClassicWindowView::ShowBanner(const std::string& productName, const std::string& productVersion) {
    splash_ = NewClassicSplash(SplashDirectories(controller_->ProgramDir()), productName, productVersion);
    if (splash_) splash_->show();
}

void ClassicWindowView::Open(const std::string& caption, int displayOnStartUp) {
    window_ = new ClassicMainDialog(*this);
    SetCaption(caption);
    if (displayOnStartUp == 2)
        window_->HideToTray();
    else if (displayOnStartUp == 1)
        window_->showMinimized();
    else
        window_->show();
    if (splash_) splash_->CloseAfter(window_);
    events_.start();
    if (opened_) opened_();
}

void ClassicWindowView::SetCaption(const std::string& caption) {
    if (window_) window_->setWindowTitle(QString::fromStdString(caption));
}

void ClassicWindowView::ShowStatus(const std::string& text) {
    if (window_) window_->ShowStatus(text);
}

void ClassicWindowView::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(ProductName()), QString::fromStdString(text),
                    QMessageBox::Ok, window_);
    box.setObjectName("message");
    // exec runs a nested event loop, so the timer and wake-ups still reach the controller while
    // the box is open.
    box.exec();
}

void ClassicWindowView::ShowWarning(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(ProductName()), QString::fromStdString(text),
                    QMessageBox::Ok, window_);
    box.setObjectName("message");
    box.exec();
}

bool ClassicWindowView::AskYesNo(const std::string& question) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(ProductName()), QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, window_);
    box.setObjectName("warning");
    // Any outcome other than Yes counts as a refusal.
    return box.exec() == QMessageBox::Yes;
}

void ClassicWindowView::StoreInto(ClassicSettings&) {
    if (window_) window_->SavePages();
}

// The window may be closing from one of its own buttons: it goes once the
// event loop is back.
void ClassicWindowView::Close() {
    events_.stop();
    if (window_) {
        window_->hide();
        // window_ stays set until the deletion happens, so calls arriving in between still reach
        // the hidden window.
        window_->deleteLater();
    }
    emit Closed();
}

void ClassicWindowView::Beep() { QApplication::beep(); }

void ClassicWindowView::BeginMonitoring() {
    if (window_) window_->SetMonitoring(true);
}

void ClassicWindowView::EndMonitoring() {
    if (window_) window_->SetMonitoring(false);
}

void ClassicWindowView::EnableStart(bool on) {
    if (window_) window_->EnableStart(on);
}

// Raising also brings a hidden window back from the notification area.
void ClassicWindowView::DrawAttention(bool flash, bool raise) {
    if (!window_) return;
    if (flash) QApplication::alert(window_);
    if (raise) window_->RestoreFromTray();
}

void ClassicWindowView::ShowClientOptions(const std::string& port) {
    if (window_) window_->ShowStoredOptions(port);
}

void ClassicWindowView::SetVisible(bool visible) {
    if (!window_) return;
    if (visible)
        window_->RestoreFromTray();
    else
        window_->hide();
}

void ClassicWindowView::ShowResult(const ClassicJobEnd& end) {
    if (window_) window_->ShowResult(end);
}

void ClassicWindowView::SetRemoteMode(bool connected) {
    if (window_) window_->SetRemoteMode(connected);
}

void ClassicWindowView::BeginPortRun(const std::vector<std::string>& ports, bool stoppable) {
    if (window_) window_->BeginPortRun(ports, stoppable);
}

void ClassicWindowView::ShowPortResult(const std::string& port, int code, const std::string& text) {
    if (window_) window_->ShowPortResult(port, code == 0, text);
}

void ClassicWindowView::EndPortRun() {
    if (window_) window_->EndPortRun();
}

// The event loop runs on meanwhile: the window answers and jobs end.
void ClassicWindowView::After(int ms, std::function<void()> next) { QTimer::singleShot(ms, this, std::move(next)); }

ClassicSettings& ClassicWindowView::Settings() { return controller_->Settings(); }
std::string ClassicWindowView::ModuleDir() const { return controller_->ModuleDir(); }
std::string ClassicWindowView::ProductName() const { return controller_ ? controller_->ProductName() : ""; }
std::string ClassicWindowView::ProductVersion() const { return controller_->ProductVersion(); }
void ClassicWindowView::StartOrAbort() { controller_->StartOrAbort(); }
void ClassicWindowView::NextModule(const std::string& port) { controller_->NextModule(port); }
void ClassicWindowView::Shutdown() { controller_->Shutdown(); }

std::optional<ClassicJobDisplay> ClassicWindowView::WindowJob() {
    // The first job not marked remote counts as the window's own.
    for (ClassicJobDisplay& job : controller_->Jobs())
        if (!job.remote) return std::move(job);
    return std::nullopt;
}

std::optional<ClassicJob> ClassicWindowView::StoredOptions(const std::string& port) const {
    // Without a lookup, as when remote control is off, no port has stored options.
    return storedOptions_ ? storedOptions_(port) : std::nullopt;
}

std::vector<ClassicJobDisplay> ClassicWindowView::RunningJobs() { return controller_->Jobs(); }

std::optional<ClassicJobDisplay> ClassicWindowView::JobOn(const std::string& port) {
    // Matches the exact port name, whether the job is remote or the window's own.
    for (ClassicJobDisplay& job : controller_->Jobs())
        if (job.port == port) return std::move(job);
    return std::nullopt;
}

}  // namespace ostrel::classic
