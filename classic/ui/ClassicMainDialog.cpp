#include "classic/ui/ClassicMainDialog.h"

#include "classic/ui/ClassicAdvancedPage.h"
#include "classic/ui/ClassicDownloadPage.h"
#include "classic/ui/ClassicGeneralPage.h"
#include "classic/ui/ClassicRemotePage.h"
#include "classic/ui/ClassicWindowHost.h"
#include "core/ControlNumbers.h"
#include "settings/InstallLayout.h"
#include "ui/PanelTexts.h"
#include "ui/PortJobList.h"

namespace ostrel::classic {
namespace {

using namespace control::window;

// The panel's figures, as the dialog lays them out. The checksum's numbers
// are this window's own (ostrel shows the RAM size there).
constexpr PanelRow kPanelRows[] = {
    {kElapsedLabel, "Elapsed Time :", kElapsed, 1, 0},    {kRateLabel, "Rate               :", kRate, 2, 0},
    {kFlashSizeLabel, "Flash Size  :", kFlashSize, 1, 2}, {kFlashTypeLabel, "Flash Type :", kFlashType, 2, 2},
    {kChecksumLabel, "Checksum  :", kChecksum, 3, 2},     {kStatusLabel, "Status :", kStatus, 3, 0},
};

// What remote mode disables: every control of the panel.
constexpr int kPanelControls[] = {kStartAbort,     kProgress,       kElapsedLabel,  kRateLabel, kStatusLabel,
                                  kFlashTypeLabel, kFlashSizeLabel, kChecksumLabel, kElapsed,   kRate,
                                  kStatus,         kFlashSize,      kFlashType,     kChecksum};

}  // namespace

ClassicMainDialog::ClassicMainDialog(ClassicWindowHost& host)
    : SheetWindow(DataDirectoryOf("help", "ostrel-classic"), {host.ProductName(), host.ProductVersion(), "Buid Date :"},
                  kPanelRows),
      host_(host) {
    ClassicSettings& settings = host.Settings();
    auto* downloadPage = new ClassicDownloadPage(settings, host.ModuleDir());
    auto* generalPage = new ClassicGeneralPage(settings);
    auto* advancedPage = new ClassicAdvancedPage(settings, *downloadPage);
    downloadPage->setObjectName(QString::number(control::kDownloadPage));
    generalPage->setObjectName(QString::number(control::kGeneralPage));
    advancedPage->setObjectName(QString::number(control::kAdvancedPage));
    AddPage(downloadPage, "Download");
    AddPage(generalPage, "General");
    AddPage(advancedPage, "Advanced");
    FinishPages();
    connect(&PortList(), &PortJobList::NextModule, this,
            [this](const QString& port) { host_.NextModule(port.toStdString()); });
}

void ClassicMainDialog::StartOrAbort() { host_.StartOrAbort(); }
void ClassicMainDialog::Shutdown() { host_.Shutdown(); }
std::uint32_t ClassicMainDialog::NominalRate() const { return NominalRateOf(host_.Settings().rate); }

// The controller measures the elapsed time and the rate (0 outside what
// the line can carry).
void ClassicMainDialog::UpdateMonitoring() {
    if (remotePage_) remotePage_->ShowSelected();
    const std::vector<ClassicJobDisplay> jobs = host_.RunningJobs();
    std::vector<PortJobList::Job> rows;
    for (const ClassicJobDisplay& running : jobs)
        rows.push_back(
            {running.port, running.status, running.progress, running.bytesPerSecond, running.waitsForOperator});
    PortList().ShowJobs(rows);
    if (!Monitoring() || !isVisible()) return;
    const std::optional<ClassicJobDisplay> job = host_.WindowJob();
    if (!job) return;
    MonitoringPanel& panel = Panel();
    panel.Show(kElapsed, QString::number(job->elapsedSeconds) + " s");
    panel.Show(kRate, RateText(job->bytesPerSecond));
    panel.Progress()->setValue(job->progress);
    panel.Show(kStatus, QString::fromStdString(job->status));
    ShowFlash(job->flashName, job->flashSizeText, job->checksumText);
}

void ClassicMainDialog::ShowStatus(const std::string& text) { Panel().Show(kStatus, QString::fromStdString(text)); }

void ClassicMainDialog::ShowResult(const ClassicJobEnd& end) {
    ShowStatus(end.status);
    if (end.last.flashSizeKb != 0 || !end.last.checksumText.empty())
        ShowFlash(end.last.flashName, end.last.flashSizeText, end.last.checksumText);
}

// A size of 0 is not known yet: the field stays empty.
void ClassicMainDialog::ShowFlash(const std::string& name, const std::string& sizeText, const std::string& checksum) {
    const bool noSize = sizeText.empty() || sizeText.starts_with("0 ");
    Panel().Show(kFlashSize, noSize ? QString() : QString::fromStdString(sizeText));
    Panel().Show(kFlashType, QString::fromStdString(name));
    Panel().Show(kChecksum, QString::fromStdString(checksum));
}

void ClassicMainDialog::SetRemoteMode(bool connected) {
    if (connected && !remotePage_) {
        remotePage_ = NewClassicRemotePage(host_);
        Sheet().setCurrentIndex(Sheet().addTab(remotePage_, "Remote"));
    } else if (!connected && remotePage_) {
        delete remotePage_;
        remotePage_ = nullptr;
        Sheet().setCurrentIndex(0);
    }
    EnableControls(!connected);
}

// The tab bar, the pages, the panel's controls, Help and Exit; Hide keeps
// its state.
void ClassicMainDialog::EnableControls(bool on) {
    EnablePanel(on, kPanelControls);
    for (SheetPage* page : Pages()) page->setEnabled(on && !Monitoring());
}

void ClassicMainDialog::ShowStoredOptions(const std::string& port) {
    if (remotePage_) remotePage_->ShowPort(port);
}

}  // namespace ostrel::classic
