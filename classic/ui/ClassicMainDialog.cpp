#include "classic/ui/ClassicMainDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "classic/ui/ClassicAdvancedPage.h"
#include "classic/ui/ClassicDownloadPage.h"
#include "classic/ui/ClassicGeneralPage.h"
#include "classic/ui/ClassicRemotePage.h"
#include "classic/ui/ClassicWindowHost.h"
#include "ui/AboutBox.h"
#include "ui/AppIcon.h"
#include "ui/MonitoringPanel.h"
#include "ui/NotificationIcon.h"
#include "ui/PanelTexts.h"

namespace ostrel::classic {
namespace {

// The panel's figures, as the dialog lays them out. The checksum's numbers
// are this window's own (ostrel shows the RAM size there).
constexpr PanelRow kPanelRows[] = {
    {1089, "Elapsed Time :", 1091, 1, 0}, {1090, "Rate               :", 1093, 2, 0},
    {1043, "Flash Size  :", 1095, 1, 2},  {1042, "Flash Type :", 1094, 2, 2},
    {1045, "Checksum  :", 1096, 3, 2},    {1041, "Status :", 1092, 3, 0},
};

// What remote mode disables: the panel's controls and figures.
constexpr int kPanelControls[] = {1026, 1064, 1089, 1090, 1041, 1042, 1043, 1045, 1091, 1093, 1092, 1095, 1094, 1096};

QPushButton* Button(int number, const char* text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(number));
    return button;
}

std::uint32_t NominalRate(const std::string& rate) {
    try {
        return static_cast<std::uint32_t>(std::stoul(rate));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

ClassicMainDialog::ClassicMainDialog(ClassicWindowHost& host) : host_(host), help_(host.ModuleDir()) {
    setObjectName("134");
    setWindowIcon(AppIcon());
    ClassicSettings& settings = host.Settings();
    auto* layout = new QVBoxLayout(this);
    BuildMenus();

    sheet_ = new QTabWidget(this);
    sheet_->setObjectName("sheet");
    downloadPage_ = new ClassicDownloadPage(settings, host.ModuleDir());
    generalPage_ = new ClassicGeneralPage(settings);
    advancedPage_ = new ClassicAdvancedPage(settings, *downloadPage_);
    downloadPage_->setObjectName("136");
    generalPage_->setObjectName("103");
    advancedPage_->setObjectName("137");
    sheet_->addTab(downloadPage_, "Download");
    sheet_->addTab(generalPage_, "General");
    sheet_->addTab(advancedPage_, "Advanced");
    layout->addWidget(sheet_, 1);

    panel_ = new MonitoringPanel(kPanelRows, this);
    layout->addWidget(panel_);

    auto* buttons = new QHBoxLayout;
    QPushButton* help = Button(6, "&Help", this);
    QPushButton* hide = Button(1212, "H&ide", this);
    QPushButton* exit = Button(1008, "E&xit", this);
    buttons->addStretch(1);
    for (QPushButton* button : {help, hide, exit}) buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(panel_->StartAbort(), &QPushButton::clicked, this, [this] { host_.StartOrAbort(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (activePage_) help_.Open(activePage_->HelpContext());
    });
    connect(hide, &QPushButton::clicked, this, &ClassicMainDialog::HideToTray);
    connect(exit, &QPushButton::clicked, this, [this] { host_.Shutdown(); });
    connect(sheet_, &QTabWidget::currentChanged, this, &ClassicMainDialog::OnPageChanged);
    connect(&timer_, &QTimer::timeout, this, &ClassicMainDialog::UpdateMonitoring);

    RefreshPages();
    activePage_ = downloadPage_;
    timer_.start(kMonitoringPeriodMs);
    panel_->StartAbort()->setFocus();
}

ClassicMainDialog::~ClassicMainDialog() { delete tray_; }

void ClassicMainDialog::BuildMenus() {
    auto* menus = new QMenuBar(this);
    QMenu* helpMenu = menus->addMenu("&Help");
    QAction* about = helpMenu->addAction("&About " + QString::fromStdString(host_.ProductName()) + " ...", this,
                                         &ClassicMainDialog::ShowAbout);
    about->setObjectName("about");
    layout()->setMenuBar(menus);
    // The window's context menu offers About as well.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(about);
}

void ClassicMainDialog::RefreshPages() {
    for (SheetPage* page : std::initializer_list<SheetPage*>{downloadPage_, generalPage_, advancedPage_})
        page->Refresh();
}

void ClassicMainDialog::SavePages() {
    if (auto* page = qobject_cast<SheetPage*>(sheet_->currentWidget())) page->Store();
}

// Leaving a page stores it; the page shown takes the settings again.
void ClassicMainDialog::OnPageChanged(int) {
    if (activePage_) activePage_->Store();
    activePage_ = qobject_cast<SheetPage*>(sheet_->currentWidget());
    if (activePage_) activePage_->Refresh();
}

void ClassicMainDialog::SetCaption(const QString& caption) {
    caption_ = caption;
    ShowCaption();
}

void ClassicMainDialog::ShowCaption() {
    setWindowTitle(InRemoteMode() ? caption_ + " - " + kRemoteCaption : caption_);
}

void ClassicMainDialog::SetMonitoring(bool on) {
    monitoring_ = on;
    for (SheetPage* page : std::initializer_list<SheetPage*>{downloadPage_, generalPage_, advancedPage_})
        page->setEnabled(!on && !InRemoteMode());
    QPushButton* startAbort = panel_->StartAbort();
    if (on) {
        started_.start();
        rateMeter_ = RateMeter(NominalRate(host_.Settings().rate));
        startAbort->setText("Abort");
        startAbort->setEnabled(true);
        return;
    }
    panel_->Progress()->setValue(0);
    panel_->Field(1093)->clear();
    startAbort->setText("Start");
    EnableStart(!InRemoteMode());
}

void ClassicMainDialog::EnableStart(bool on) {
    panel_->StartAbort()->setEnabled(on);
    if (on) panel_->StartAbort()->setFocus();
}

void ClassicMainDialog::UpdateMonitoring() {
    if (remotePage_) remotePage_->ShowSelected();
    if (!monitoring_ || !isVisible()) return;
    const std::optional<ClassicJobFigures> job = host_.FirstJob();
    const std::int64_t elapsed = started_.elapsed();
    panel_->Field(1091)->setText(ElapsedText(elapsed));
    panel_->Field(1093)->setText(RateText(rateMeter_.Sample(elapsed, job ? job->bytesSent : 0)));
    if (!job) return;
    const ClassicJobView& view = job->view;
    panel_->Progress()->setValue(view.progress);
    panel_->Field(1092)->setText(QString::fromStdString(view.status));
    panel_->Field(1095)->setText(view.flashSizeKb == 0 ? QString() : QString::fromStdString(view.flashSizeText));
    panel_->Field(1094)->setText(QString::fromStdString(view.flashName));
    panel_->Field(1096)->setText(QString::fromStdString(view.checksumText));
}

void ClassicMainDialog::EnterRemoteMode() {
    if (!remotePage_) {
        remotePage_ = NewClassicRemotePage(host_);
        sheet_->setCurrentIndex(sheet_->addTab(remotePage_, "Remote"));
    }
    EnableControls(false);
    ShowCaption();
    QApplication::alert(this);
}

void ClassicMainDialog::LeaveRemoteMode() {
    if (remotePage_) {
        delete remotePage_;
        remotePage_ = nullptr;
        sheet_->setCurrentIndex(0);
    }
    EnableControls(true);
    ShowCaption();
    QApplication::alert(this);
}

// The tab bar, the pages, the panel's controls, Help and Exit; Hide keeps
// its state.
void ClassicMainDialog::EnableControls(bool on) {
    sheet_->tabBar()->setEnabled(on);
    for (SheetPage* page : std::initializer_list<SheetPage*>{downloadPage_, generalPage_, advancedPage_})
        page->setEnabled(on && !monitoring_);
    for (int number : kPanelControls) panel_->findChild<QWidget*>(QString::number(number))->setEnabled(on);
    for (int number : {6, 1008})
        findChild<QWidget*>(QString::number(number), Qt::FindDirectChildrenOnly)->setEnabled(on);
}

void ClassicMainDialog::ShowStoredOptions(const std::string& port) {
    if (remotePage_) remotePage_->ShowPort(port);
}

void ClassicMainDialog::HideToTray() {
    if (!tray_)
        tray_ = NewNotificationIcon(this, QString::fromStdString(host_.ProductName()), [this] { RestoreFromTray(); },
                                    [this] { host_.Shutdown(); });
    showMinimized();
    hide();
}

void ClassicMainDialog::RestoreFromTray() {
    delete tray_;
    tray_ = nullptr;
    showNormal();
    raise();
    activateWindow();
}

void ClassicMainDialog::ShowAbout() {
    AboutBox about(this, host_.ProductName(), host_.ProductVersion(), "Buid Date :");
    about.exec();
}

void ClassicMainDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    host_.Shutdown();
}

// F1 opens the window's help, unless the window's download runs.
void ClassicMainDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        if (!monitoring_) help_.Open(kWindowHelpContext);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace ostrel::classic
