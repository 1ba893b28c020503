#include "ui/SheetWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/ControlNumbers.h"
#include "ui/AboutBox.h"
#include "ui/AppIcon.h"
#include "ui/NotificationIcon.h"
#include "ui/PortJobList.h"
#include "ui/SheetPage.h"

namespace ostrel {
namespace {

// The number becomes the object name, by which EnablePanel later finds Help (6) and Exit (1008).
QPushButton* Button(int number, const char* text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(number));
    return button;
}

}  // namespace

SheetWindow::SheetWindow(const std::string& helpDir, Product product, std::span<const PanelRow> panelRows)
    : product_(std::move(product)), help_(helpDir) {
    setObjectName(QString::number(control::kMainWindow));
    setWindowIcon(AppIcon());
    auto* layout = new QVBoxLayout(this);
    BuildMenus();
    sheet_ = new QTabWidget(this);
    sheet_->setObjectName("sheet");
    layout->addWidget(sheet_, 1);
    panel_ = new MonitoringPanel(panelRows, this);
    layout->addWidget(panel_);
    portList_ = new PortJobList(this);
    layout->addWidget(portList_);

    auto* row = new QHBoxLayout;
    QPushButton* help = Button(control::window::kHelp, "&Help", this);
    QPushButton* hide = Button(control::window::kHide, "H&ide", this);
    QPushButton* exit = Button(control::window::kExit, "E&xit", this);
    row->addStretch(1);
    for (QPushButton* button : {help, hide, exit}) row->addWidget(button);
    layout->addLayout(row);

    connect(panel_->StartAbort(), &QPushButton::clicked, this, [this] { StartOrAbort(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (activePage_) OpenHelp(activePage_->HelpContext());
    });
    connect(hide, &QPushButton::clicked, this, &SheetWindow::HideToTray);
    connect(exit, &QPushButton::clicked, this, [this] { Shutdown(); });
    connect(&timer_, &QTimer::timeout, this, [this] { UpdateMonitoring(); });
}

SheetWindow::~SheetWindow() {
    delete tray_;
    delete noTrayNote_;
}

void SheetWindow::BuildMenus() {
    auto* menus = new QMenuBar(this);
    QMenu* helpMenu = menus->addMenu("&Help");
    QAction* about =
        helpMenu->addAction("&About " + QString::fromStdString(product_.name) + " ...", this, &SheetWindow::ShowAbout);
    about->setObjectName("about");
    layout()->setMenuBar(menus);
    // The window's context menu offers About as well (X11 has no system menu).
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(about);
}

void SheetWindow::AddPage(SheetPage* page, const char* title) {
    pages_.push_back(page);
    sheet_->addTab(page, title);
}

// Needs at least one page, because it takes pages_.front(). The signal is connected only now: the
// first addTab already changes the current tab and would otherwise run OnPageChanged during
// building.
void SheetWindow::FinishPages() {
    connect(sheet_, &QTabWidget::currentChanged, this, &SheetWindow::OnPageChanged);
    RefreshPages();
    activePage_ = pages_.front();
    timer_.start(kMonitoringPeriodMs);
    panel_->StartAbort()->setFocus();
}

void SheetWindow::RefreshPages() {
    for (SheetPage* page : pages_) page->Refresh();
}

// Only the current page needs storing; the others were stored by OnPageChanged when they were
// left.
void SheetWindow::SavePages() {
    if (auto* page = qobject_cast<SheetPage*>(sheet_->currentWidget())) page->Store();
}

// Leaving a page stores it; the page shown takes the settings again.
void SheetWindow::OnPageChanged(int) {
    // Store comes before Refresh so that the new page shows what the old one has just written.
    if (activePage_) activePage_->Store();
    activePage_ = qobject_cast<SheetPage*>(sheet_->currentWidget());
    if (activePage_) activePage_->Refresh();
}

void SheetWindow::SetMonitoring(bool on) {
    monitoring_ = on;
    for (SheetPage* page : pages_) page->setEnabled(!on && !LockedOut());
    QPushButton* startAbort = panel_->StartAbort();
    if (on) {
        started_.start();
        rateMeter_ = RateMeter(NominalRate());
        // A new start takes the results of the last run away.
        if (!portRun_) portList_->Clear();
        const bool abortable = !portRun_ || portRunStoppable_;
        startAbort->setText(abortable ? "Abort" : "Start");
        startAbort->setEnabled(abortable);
        return;
    }
    panel_->Progress()->setValue(0);
    panel_->Field(control::window::kRate)->clear();
    startAbort->setText("Start");
    EnableStart(!LockedOut());
}

void SheetWindow::BeginPortRun(const std::vector<std::string>& ports, bool stoppable) {
    portRun_ = true;
    portRunStoppable_ = stoppable;
    SetMonitoring(true);
    portList_->BeginRun(ports);
}

void SheetWindow::ShowPortResult(const std::string& port, bool passed, const std::string& text) {
    portList_->ShowResult(port, passed, QString::fromStdString(text));
}

void SheetWindow::EndPortRun() {
    portRun_ = false;
    portRunStoppable_ = false;
    portList_->EndRun();
    SetMonitoring(false);
}

void SheetWindow::EnableStart(bool on) {
    on = on && (!portRun_ || portRunStoppable_);
    panel_->StartAbort()->setEnabled(on);
    if (on) panel_->StartAbort()->setFocus();
}

void SheetWindow::EnablePanel(bool on, std::span<const int> controls) {
    sheet_->tabBar()->setEnabled(on);
    for (int number : controls) panel_->findChild<QWidget*>(QString::number(number))->setEnabled(on);
    for (int number : {control::window::kHelp, control::window::kExit})
        findChild<QWidget*>(QString::number(number), Qt::FindDirectChildrenOnly)->setEnabled(on);
}

void SheetWindow::HideToTray() {
    if (!tray_ && !NotificationAreaProbe()()) {
        showMinimized();
        TellNoNotificationArea();
        return;
    }
    if (!tray_)
        tray_ = NewNotificationIcon(
            this, QString::fromStdString(product_.name), [this] { RestoreFromTray(); }, [this] { Shutdown(); });
    showMinimized();
    hide();
}

// A box of its own that does not block: start-up and the window's download
// go on while it is shown, and it stays in view while the window is minimised.
void SheetWindow::TellNoNotificationArea() {
    if (toldNoTray_) return;
    toldNoTray_ = true;
    auto* note = new QMessageBox(QMessageBox::Information, QString::fromStdString(product_.name),
                                 "This desktop has no notification area to hide the window in: it is "
                                 "minimised instead.");
    note->setObjectName("noNotificationArea");
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setModal(false);
    note->show();
    noTrayNote_ = note;
}

// Also works for a window that is not in the tray. Clearing tray_ makes InTray false and lets the
// next HideToTray create a new icon; showNormal undoes the minimized state set there.
void SheetWindow::RestoreFromTray() {
    delete tray_;
    tray_ = nullptr;
    showNormal();
    raise();
    activateWindow();
}

void SheetWindow::ShowAbout() {
    AboutBox about(this, product_.name, product_.version, product_.buildDateLabel);
    about.exec();
}

void SheetWindow::closeEvent(QCloseEvent* event) {
    // Refusing the event keeps Qt from closing the window itself; Shutdown decides, just as for
    // Exit.
    event->ignore();
    Shutdown();
}

// F1 opens the window's help, unless the window's download runs.
void SheetWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // During a download the key is still consumed, but nothing opens.
        if (!monitoring_) OpenHelp(kWindowHelpContext);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace ostrel
