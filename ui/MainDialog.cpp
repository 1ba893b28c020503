#include "ui/MainDialog.h"

#include <QApplication>
#include <QStyle>

#include "app/AppController.h"
#include "app/Environment.h"
#include "jobs/cvDownloadThread.h"
#include "ui/AdvancedPage.h"
#include "ui/ClientOptionsPage.h"
#include "ui/DownloadPage.h"
#include "ui/GeneralPage.h"
#include "ui/PanelTexts.h"
#include "ui/PortJobList.h"

namespace ostrel {
namespace {

// The panel's figures, as the dialog lays them out. The flash type and the
// status take whole rows, so that their texts show whole.
constexpr PanelRow kPanelRows[] = {
    {1089, "Elapsed Time :", 1091, 1, 0},    {1090, "Rate               :", 1093, 2, 0},
    {1044, "RAM Size  :", 1097, 1, 2},       {1043, "Flash Size  :", 1095, 2, 2},
    {1042, "Flash Type :", 1094, 3, 0, 3},   {1041, "Status :", 1092, 4, 0, 3},
    {0, nullptr, 1098, 5, 0},
};

const QColor kPassedColour(0x1a, 0x7f, 0x37);
const QColor kFailedColour(0xc0, 0x1c, 0x28);

// What automation mode disables; the RAM size and the detail line keep
// their state.
constexpr int kPanelControls[] = {1026, 1064, 1089, 1090, 1041, 1042, 1043, 1044, 1091, 1093, 1092, 1095, 1094};

}  // namespace

MainDialog::MainDialog(AppController& controller)
    : SheetWindow(HelpDirectory(), {controller.ProductName(), controller.ProductVersion()}, kPanelRows),
      controller_(controller) {
    AppSettings& settings = controller.Settings();
    auto* downloadPage = new DownloadPage(settings, controller.ModuleDir());
    AddPage(downloadPage, "Download");
    AddPage(new GeneralPage(settings), "General");
    AddPage(new AdvancedPage(settings, *downloadPage), "Advanced");
    FinishPages();
}

void MainDialog::StartOrAbort() { controller_.StartOrAbort(); }
void MainDialog::Shutdown() { controller_.Shutdown(); }
std::uint32_t MainDialog::NominalRate() const { return NominalRateOf(controller_.Settings().rate); }

void MainDialog::SetMonitoring(bool on) {
    if (on) {
        flashFiguresMarked_ = false;
        ClearOutcome();
        if (!PortList().InRun()) portRates_.Clear();
    }
    SheetWindow::SetMonitoring(on);
}

void MainDialog::PutMessage(const std::string& text) { Panel().Show(1098, QString::fromStdString(text)); }

// The detail line keeps its colour and icon until the next start.
void MainDialog::ShowOutcome(bool passed, const std::string& text) {
    ClearOutcome();
    PutMessage(text);
    QLineEdit* detail = Panel().Field(1098);
    const QColor colour = passed ? kPassedColour : kFailedColour;
    detail->setStyleSheet("QLineEdit { color: " + colour.name() + "; font-weight: bold; }");
    const QStyle::StandardPixmap icon = passed ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical;
    outcomeIcon_ = detail->addAction(QApplication::style()->standardIcon(icon), QLineEdit::LeadingPosition);
    outcomeIcon_->setObjectName(passed ? "passed" : "failed");
}

void MainDialog::ClearOutcome() {
    delete outcomeIcon_;
    outcomeIcon_ = nullptr;
    Panel().Field(1098)->setStyleSheet({});
}

void MainDialog::UpdateMonitoring() {
    DownloadManager* manager = controller_.Manager();
    if (!manager) return;
    const auto& jobs = manager->Running();
    std::vector<PortJobList::Job> rows;
    for (const auto& running : jobs)
        rows.push_back({running->PortName(), running->StatusText(), running->Progress(),
                        portRates_.Sample(running->PortName(), running->BytesSent(), NominalRate())});
    PortList().ShowJobs(rows);
    if (!Monitoring()) return;
    const cvDownloadThread* job = jobs.empty() ? nullptr : jobs.front().get();
    const std::int64_t elapsed = Elapsed();
    if (!isVisible()) return;
    MonitoringPanel& panel = Panel();
    panel.Show(1091, ElapsedText(elapsed));
    panel.Show(1093, RateText(SampleRate(elapsed, job ? job->BytesSent() : 0)));
    if (!job) return;
    panel.Progress()->setValue(job->Progress());
    panel.Show(1092, QString::fromStdString(job->StatusText()));
    panel.Show(1098, QString::fromStdString(job->DetailText()));
    if (flashFiguresMarked_) UpdateFlashFigures(job->PortName());
}

void MainDialog::UpdateFlashFigures(const std::string& port) {
    const DownloadManager& manager = *controller_.Manager();
    Panel().Show(1095, SizeText(manager.FlashSize(port)));
    Panel().Show(1097, SizeText(manager.RamSize(port)));
    Panel().Show(1094, QString::fromStdString(manager.FlashName(port)));
    flashFiguresMarked_ = false;
}

void MainDialog::EnableControls(bool on) {
    EnablePanel(on, kPanelControls);
    if (!on && !remotePage_ && controller_.Manager()) {
        remotePage_ = NewClientOptionsPage(controller_.Manager()->ClientRecords());
        Sheet().setCurrentIndex(Sheet().addTab(remotePage_, "Remote"));
    } else if (on && remotePage_) {
        delete remotePage_;
        remotePage_ = nullptr;
        Sheet().setCurrentIndex(0);
    }
}

void MainDialog::ShowClientOptions(const std::string& port) {
    if (!remotePage_) EnableControls(false);
    if (remotePage_) remotePage_->ShowPort(port);
}

}  // namespace ostrel
