#include "ui/MainDialog.h"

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

// The panel's figures, as the dialog lays them out.
constexpr PanelRow kPanelRows[] = {
    {1089, "Elapsed Time :", 1091, 1, 0}, {1090, "Rate               :", 1093, 2, 0},
    {1044, "RAM Size  :", 1097, 1, 2},    {1043, "Flash Size  :", 1095, 2, 2},
    {1042, "Flash Type :", 1094, 3, 2},   {1041, "Status :", 1092, 3, 0},
    {0, nullptr, 1098, 4, 0},
};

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
    jobList_ = new PortJobList(this);
    AddBelowPanel(jobList_);
    FinishPages();
}

void MainDialog::StartOrAbort() { controller_.StartOrAbort(); }
void MainDialog::Shutdown() { controller_.Shutdown(); }
std::uint32_t MainDialog::NominalRate() const { return NominalRateOf(controller_.Settings().rate); }

void MainDialog::SetMonitoring(bool on) {
    if (on) flashFiguresMarked_ = false;
    SheetWindow::SetMonitoring(on);
}

void MainDialog::PutMessage(const std::string& text) { Panel().Field(1098)->setText(QString::fromStdString(text)); }

void MainDialog::UpdateMonitoring() {
    if (DownloadManager* manager = controller_.Manager()) jobList_->Update(*manager, NominalRate());
    if (!Monitoring() || !controller_.Manager()) return;
    const auto& jobs = controller_.Manager()->Running();
    const cvDownloadThread* job = jobs.empty() ? nullptr : jobs.front().get();
    const std::int64_t elapsed = Elapsed();
    if (!isVisible()) return;
    MonitoringPanel& panel = Panel();
    panel.Field(1091)->setText(ElapsedText(elapsed));
    panel.Field(1093)->setText(RateText(SampleRate(elapsed, job ? job->BytesSent() : 0)));
    if (!job) return;
    panel.Progress()->setValue(job->Progress());
    panel.Field(1092)->setText(QString::fromStdString(job->StatusText()));
    panel.Field(1098)->setText(QString::fromStdString(job->DetailText()));
    if (flashFiguresMarked_) UpdateFlashFigures(job->PortName());
}

void MainDialog::UpdateFlashFigures(const std::string& port) {
    const DownloadManager& manager = *controller_.Manager();
    Panel().Field(1095)->setText(SizeText(manager.FlashSize(port)));
    Panel().Field(1097)->setText(SizeText(manager.RamSize(port)));
    Panel().Field(1094)->setText(QString::fromStdString(manager.FlashName(port)));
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
