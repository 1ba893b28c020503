#include "ui/MainDialog.h"

#include <QApplication>
#include <QStyle>

#include "app/AppController.h"
#include "app/Environment.h"
#include "core/ControlNumbers.h"
#include "jobs/cvDownloadThread.h"
#include "ui/AdvancedPage.h"
#include "ui/ClientOptionsPage.h"
#include "ui/DownloadPage.h"
#include "ui/GeneralPage.h"
#include "ui/PanelTexts.h"
#include "ui/PortJobList.h"

namespace ostrel {
namespace {

using namespace control::window;

// The panel's figures, as the dialog lays them out. The flash type and the
// status take whole rows, so that their texts show whole.
constexpr PanelRow kPanelRows[] = {
    {kElapsedLabel, "Elapsed Time :", kElapsed, 1, 0},
    {kRateLabel, "Rate               :", kRate, 2, 0},
    {kRamSizeLabel, "RAM Size  :", kRamSize, 1, 2},
    {kFlashSizeLabel, "Flash Size  :", kFlashSize, 2, 2},
    {kFlashTypeLabel, "Flash Type :", kFlashType, 3, 0, 3},
    {kStatusLabel, "Status :", kStatus, 4, 0, 3},
    {0, nullptr, kDetail, 5, 0},
};

// What automation mode disables; the RAM size and the detail line keep
// their state.
constexpr int kPanelControls[] = {kStartAbort,     kProgress,       kElapsedLabel, kRateLabel, kStatusLabel,
                                  kFlashTypeLabel, kFlashSizeLabel, kRamSizeLabel, kElapsed,   kRate,
                                  kStatus,         kFlashSize,      kFlashType};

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
    connect(&PortList(), &PortJobList::NextModule, this,
            [this](const QString& port) { controller_.NextModule(port.toStdString()); });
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

void MainDialog::PutMessage(const std::string& text) { Panel().Show(kDetail, QString::fromStdString(text)); }

// The detail line keeps its colour and icon until the next start.
void MainDialog::ShowOutcome(bool passed, const std::string& text) {
    ClearOutcome();
    PutMessage(text);
    QLineEdit* detail = Panel().Field(kDetail);
    detail->setStyleSheet("QLineEdit { color: " + OutcomeColour(passed).name() + "; font-weight: bold; }");
    outcomeIcon_ = detail->addAction(OutcomeIcon(passed), QLineEdit::LeadingPosition);
    outcomeIcon_->setObjectName(passed ? "passed" : "failed");
}

void MainDialog::ClearOutcome() {
    delete outcomeIcon_;
    outcomeIcon_ = nullptr;
    Panel().Field(kDetail)->setStyleSheet({});
}

void MainDialog::UpdateMonitoring() {
    DownloadManager* manager = controller_.Manager();
    if (!manager) return;
    controller_.ShowRunningJobs();
    const auto& jobs = manager->Running();
    std::vector<PortJobList::Job> rows;
    for (const auto& running : jobs)
        rows.push_back({running->PortName(), running->StatusText(), running->Progress(),
                        portRates_.Sample(running->PortName(), running->BytesSent(), NominalRate()),
                        running->WaitsForOperator()});
    PortList().ShowJobs(rows);
    if (!Monitoring()) return;
    const cvDownloadThread* job = jobs.empty() ? nullptr : jobs.front().get();
    const std::int64_t elapsed = Elapsed();
    if (!isVisible()) return;
    MonitoringPanel& panel = Panel();
    panel.Show(kElapsed, ElapsedText(elapsed));
    panel.Show(kRate, RateText(SampleRate(elapsed, job ? job->BytesSent() : 0)));
    if (!job) return;
    panel.Progress()->setValue(job->Progress());
    panel.Show(kStatus, QString::fromStdString(job->StatusText()));
    panel.Show(kDetail, QString::fromStdString(job->DetailText()));
    if (flashFiguresMarked_) UpdateFlashFigures(job->PortName());
}

void MainDialog::UpdateFlashFigures(const std::string& port) {
    const DownloadManager& manager = *controller_.Manager();
    Panel().Show(kFlashSize, SizeText(manager.FlashSize(port)));
    Panel().Show(kRamSize, SizeText(manager.RamSize(port)));
    Panel().Show(kFlashType, QString::fromStdString(manager.FlashName(port)));
    flashFiguresMarked_ = false;
}

void MainDialog::EnableControls(bool on) {
    EnablePanel(on, kPanelControls);
    // A repeated call with off adds no second Remote page, and without a manager there are no
    // records to show, so none is made.
    if (!on && !remotePage_ && controller_.Manager()) {
        remotePage_ = NewClientOptionsPage(controller_.Manager()->ClientRecords());
        Sheet().setCurrentIndex(Sheet().addTab(remotePage_, "Remote"));
    } else if (on && remotePage_) {
        delete remotePage_;
        // Must be null again, or the next switch to automation mode would create no page.
        remotePage_ = nullptr;
        Sheet().setCurrentIndex(0);
    }
}

void MainDialog::ShowClientOptions(const std::string& port) {
    // The first stored record switches to automation mode by itself. The pointer is tested again
    // because EnableControls makes no page without a manager.
    if (!remotePage_) EnableControls(false);
    if (remotePage_) remotePage_->ShowPort(port);
}

}  // namespace ostrel
