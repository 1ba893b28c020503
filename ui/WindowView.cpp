#include "ui/WindowView.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/AppController.h"
#include "settings/AppSettings.h"
#include "ui/JobEventPoster.h"

namespace ostrel {

// Either pointer may be null by now, for instance window_ after Close; deleting null does nothing.
WindowView::~WindowView() {
    delete window_;
    delete splash_;
}

void WindowView::ShowBanner(const std::string& productName, const std::string& productVersion) {
    splash_ = new Splash(productName, productVersion);
    splash_->show();
}

void WindowView::Open(const std::string& caption, int displayOnStartUp) {
    window_ = new MainDialog(*controller_);
    SetCaption(caption);
    if (displayOnStartUp == kDisplayHidden)
        window_->HideToTray();
    else if (displayOnStartUp == kDisplayMinimized)
        window_->showMinimized();
    else
        window_->show();
    if (splash_) splash_->CloseAfter(window_);
}

void WindowView::SetCaption(const std::string& caption) {
    if (window_) window_->setWindowTitle(QString::fromStdString(caption));
}

void WindowView::ShowStatus(const std::string& text) {
    if (window_) window_->PutMessage(text);
}

void WindowView::ShowMessage(const std::string& text) {
    // Before Open window_ is null, and the box simply has no parent.
    QMessageBox::information(window_, QApplication::applicationName(), QString::fromStdString(text));
}

void WindowView::ShowWarning(const std::string& text) {
    QMessageBox::warning(window_, QApplication::applicationName(), QString::fromStdString(text));
}

bool WindowView::AskYesNo(const std::string& question) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No, window_);
    box.setObjectName("warning");
    // Escape counts as No, so dismissing the box gives false.
    return box.exec() == QMessageBox::Yes;
}

// The argument is unused: the active page writes the settings through its own Store.
void WindowView::StoreInto(AppSettings&) {
    if (window_) window_->SavePages();
}

// Deleting the window clears window_, so receivers of Closed already find it gone and later
// requests are ignored.
void WindowView::Close() {
    delete window_;
    emit Closed();
}

void WindowView::Beep() { QApplication::beep(); }

void WindowView::BeginMonitoring() {
    if (window_) window_->SetMonitoring(true);
}

void WindowView::EndMonitoring() {
    if (window_) window_->SetMonitoring(false);
}

void WindowView::EnableStart(bool on) {
    if (window_) window_->EnableStart(on);
}

// Raising also brings a hidden window back from the notification area.
void WindowView::DrawAttention(bool flash, bool raise) {
    if (!window_) return;
    if (flash) QApplication::alert(window_);
    if (raise) window_->RestoreFromTray();
}

void WindowView::EnterAutomationMode() {
    if (window_) window_->EnableControls(false);
}

void WindowView::ShowClientOptions(const std::string& port) {
    if (window_) window_->ShowClientOptions(port);
}

void WindowView::SetVisible(bool visible) {
    if (!window_) return;
    if (visible)
        window_->RestoreFromTray();
    else
        window_->hide();
}

void WindowView::ShowOutcome(int code, const std::string& text) {
    if (window_) window_->ShowOutcome(code == 0, text);
}

void WindowView::BeginPortRun(const std::vector<std::string>& ports, bool stoppable) {
    if (window_) window_->BeginPortRun(ports, stoppable);
}

void WindowView::ShowPortResult(const std::string& port, int code, const std::string& text) {
    if (window_) window_->ShowPortResult(port, code == 0, text);
}

void WindowView::EndPortRun() {
    if (window_) window_->EndPortRun();
}

// The event loop runs on meanwhile: the window answers and jobs end.
void WindowView::After(int ms, std::function<void()> next) { QTimer::singleShot(ms, this, std::move(next)); }

void WindowView::AfterBanner(std::function<void()> next) {
    if (splash_ && splash_->isVisible())
        connect(splash_, &Splash::Closed, this, std::move(next), Qt::SingleShotConnection);
    else
        next();
}

bool WindowView::event(QEvent* event) {
    const auto type = static_cast<int>(event->type());
    // Other events go to QObject. The cast below relies on this test, because only the two job
    // types carry a JobPostedEvent.
    if (type != kJobEndedEvent && type != kJobStartedEvent) return QObject::event(event);
    const JobEvent& job = static_cast<JobPostedEvent*>(event)->Job();
    if (window_ && type == kJobStartedEvent) window_->MarkFlashFigures();
    // The panel takes its last figures before the controller hears that the job has ended.
    if (window_ && type == kJobEndedEvent) window_->UpdateMonitoring();
    // The controller is told even when there is no window.
    if (controller_) controller_->OnJobEvent(job);
    return true;
}

}  // namespace ostrel
