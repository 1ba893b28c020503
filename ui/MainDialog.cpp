#include "ui/MainDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "app/AppController.h"
#include "jobs/cvDownloadThread.h"
#include "ui/AboutBox.h"
#include "ui/AdvancedPage.h"
#include "ui/AppIcon.h"
#include "ui/DownloadPage.h"
#include "ui/GeneralPage.h"
#include "ui/MonitoringPanel.h"
#include "ui/NotificationIcon.h"
#include "ui/PanelTexts.h"
#include "ui/PortJobList.h"
#include "ui/ClientOptionsPage.h"

namespace ostrel {
namespace {

// The panel's figures, as the dialog lays them out.
constexpr PanelRow kPanelRows[] = {
    {1089, "Elapsed Time :", 1091, 1, 0}, {1090, "Rate               :", 1093, 2, 0},
    {1044, "RAM Size  :", 1097, 1, 2},    {1043, "Flash Size  :", 1095, 2, 2},
    {1042, "Flash Type :", 1094, 3, 2},   {1041, "Status :", 1092, 3, 0},
    {0, nullptr, 1098, 4, 0},
};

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

MainDialog::MainDialog(AppController& controller)
    : controller_(controller), help_(controller.ModuleDir()) {
    setObjectName("134");
    setWindowIcon(AppIcon());
    AppSettings& settings = controller.Settings();
    auto* layout = new QVBoxLayout(this);
    BuildMenus();

    sheet_ = new QTabWidget(this);
    sheet_->setObjectName("sheet");
    downloadPage_ = new DownloadPage(settings, controller.ModuleDir());
    generalPage_ = new GeneralPage(settings);
    advancedPage_ = new AdvancedPage(settings, *downloadPage_);
    sheet_->addTab(downloadPage_, "Download");
    sheet_->addTab(generalPage_, "General");
    sheet_->addTab(advancedPage_, "Advanced");
    layout->addWidget(sheet_, 1);

    panel_ = new MonitoringPanel(kPanelRows, this);
    startAbort_ = panel_->StartAbort();
    progress_ = panel_->Progress();
    elapsed_ = panel_->Field(1091);
    rate_ = panel_->Field(1093);
    ramSize_ = panel_->Field(1097);
    flashSize_ = panel_->Field(1095);
    flashType_ = panel_->Field(1094);
    status_ = panel_->Field(1092);
    detail_ = panel_->Field(1098);
    layout->addWidget(panel_);
    jobList_ = new PortJobList(this);
    layout->addWidget(jobList_);

    auto* buttons = new QHBoxLayout;
    QPushButton* help = Button(6, "&Help", this);
    QPushButton* hide = Button(1212, "H&ide", this);
    QPushButton* exit = Button(1008, "E&xit", this);
    buttons->addStretch(1);
    for (QPushButton* button : {help, hide, exit}) buttons->addWidget(button);
    layout->addLayout(buttons);

    connect(startAbort_, &QPushButton::clicked, this, [this] { controller_.StartOrAbort(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (activePage_) OpenHelp(activePage_->HelpContext());
    });
    connect(hide, &QPushButton::clicked, this, &MainDialog::HideToTray);
    connect(exit, &QPushButton::clicked, this, [this] { controller_.Shutdown(); });
    connect(sheet_, &QTabWidget::currentChanged, this, &MainDialog::OnPageChanged);
    connect(&timer_, &QTimer::timeout, this, &MainDialog::UpdateMonitoring);

    RefreshPages();
    activePage_ = downloadPage_;
    timer_.start(kMonitoringPeriodMs);
    startAbort_->setFocus();
}

MainDialog::~MainDialog() { delete tray_; }

void MainDialog::BuildMenus() {
    auto* menus = new QMenuBar(this);
    QMenu* helpMenu = menus->addMenu("&Help");
    QAction* about = helpMenu->addAction(
        "&About " + QString::fromStdString(controller_.ProductName()) + " ...", this, &MainDialog::ShowAbout);
    about->setObjectName("about");
    layout()->setMenuBar(menus);
    // The window's context menu offers About as well.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(about);
}

void MainDialog::RefreshPages() {
    for (SettingsPage* page : std::initializer_list<SettingsPage*>{downloadPage_, generalPage_, advancedPage_})
        page->Refresh();
}

void MainDialog::SavePages() {
    if (auto* page = qobject_cast<SettingsPage*>(sheet_->currentWidget())) page->Store();
}

// Leaving a page stores it; the page shown takes the settings again.
void MainDialog::OnPageChanged(int) {
    if (activePage_) activePage_->Store();
    activePage_ = qobject_cast<SettingsPage*>(sheet_->currentWidget());
    if (activePage_) activePage_->Refresh();
}

void MainDialog::SetMonitoring(bool on) {
    monitoring_ = on;
    for (int i = 0; i < sheet_->count(); ++i) sheet_->widget(i)->setEnabled(!on);
    if (on) {
        started_.start();
        rateMeter_ = RateMeter(NominalRate(controller_.Settings().rate));
        flashFiguresMarked_ = false;
        startAbort_->setText("Abort");
        startAbort_->setEnabled(true);
        return;
    }
    progress_->setValue(0);
    rate_->clear();
    startAbort_->setText("Start");
    EnableStart(true);
}

void MainDialog::PutMessage(const std::string& text) { detail_->setText(QString::fromStdString(text)); }

void MainDialog::EnableStart(bool on) {
    startAbort_->setEnabled(on);
    if (on) startAbort_->setFocus();
}

void MainDialog::UpdateMonitoring() {
    if (DownloadManager* manager = controller_.Manager())
        jobList_->Update(*manager, NominalRate(controller_.Settings().rate));
    if (!monitoring_ || !controller_.Manager()) return;
    const auto& jobs = controller_.Manager()->Running();
    const cvDownloadThread* job = jobs.empty() ? nullptr : jobs.front().get();
    const std::int64_t elapsed = started_.elapsed();
    if (!isVisible()) return;
    const std::uint32_t rate = rateMeter_.Sample(elapsed, job ? job->BytesSent() : 0);
    elapsed_->setText(ElapsedText(elapsed));
    rate_->setText(RateText(rate));
    if (!job) return;
    progress_->setValue(job->Progress());
    status_->setText(QString::fromStdString(job->StatusText()));
    detail_->setText(QString::fromStdString(job->DetailText()));
    if (flashFiguresMarked_) UpdateFlashFigures(job->PortName());
}

void MainDialog::UpdateFlashFigures(const std::string& port) {
    const DownloadManager& manager = *controller_.Manager();
    flashSize_->setText(SizeText(manager.FlashSize(port)));
    ramSize_->setText(SizeText(manager.RamSize(port)));
    flashType_->setText(QString::fromStdString(manager.FlashName(port)));
    flashFiguresMarked_ = false;
}

void MainDialog::EnableControls(bool on) {
    static constexpr int kPanelControls[] = {1026, 1064, 1089, 1090, 1041, 1042, 1043, 1044,
                                             1091, 1093, 1092, 1095, 1094};
    sheet_->tabBar()->setEnabled(on);
    for (int number : kPanelControls) panel_->findChild<QWidget*>(QString::number(number))->setEnabled(on);
    for (int number : {6, 1008})
        findChild<QWidget*>(QString::number(number), Qt::FindDirectChildrenOnly)->setEnabled(on);
    if (!on && !remotePage_ && controller_.Manager()) {
        remotePage_ = NewClientOptionsPage(controller_.Manager()->ClientRecords());
        sheet_->setCurrentIndex(sheet_->addTab(remotePage_, "Remote"));
    } else if (on && remotePage_) {
        delete remotePage_;
        remotePage_ = nullptr;
        sheet_->setCurrentIndex(0);
    }
}

void MainDialog::ShowClientOptions(const std::string& port) {
    if (!remotePage_) EnableControls(false);
    if (remotePage_) remotePage_->ShowPort(port);
}

void MainDialog::HideToTray() {
    if (!tray_)
        tray_ = NewNotificationIcon(this, QString::fromStdString(controller_.ProductName()),
                                    [this] { RestoreFromTray(); }, [this] { controller_.Shutdown(); });
    showMinimized();
    hide();
}

void MainDialog::RestoreFromTray() {
    delete tray_;
    tray_ = nullptr;
    showNormal();
    raise();
    activateWindow();
}

void MainDialog::ShowAbout() {
    AboutBox about(this, controller_.ProductName(), controller_.ProductVersion());
    about.exec();
}

void MainDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    controller_.Shutdown();
}

// F1 opens the window's help, unless the window's download runs.
void MainDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        if (!monitoring_) OpenHelp(kWindowHelpContext);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace ostrel
