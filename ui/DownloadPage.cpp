#include "ui/DownloadPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/ControlNumbers.h"
#include "link/cpu/CpuFamilies.h"
#include "package/bridge/PackageSummary.h"
#include "settings/AppSettings.h"
#include "ui/FileLists.h"
#include "ui/PortAndRateLists.h"
#include "ui/WorkingDirBox.h"

namespace ostrel {

DownloadPage::DownloadPage(AppSettings& settings, std::string moduleDir)
    : SettingsPage(settings, kHelpContext), moduleDir_(std::move(moduleDir)) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Working Dir :", this), 0, 0);
    workingDir_ = new WorkingDirBox(this, kBrowseTitle, [this](const QString& dir) { return OpenWorkingDir(dir); });
    layout->addWidget(workingDir_->Combo(), 0, 1, 1, 4);
    layout->addWidget(workingDir_->BrowseButton(), 0, 5);

    const FileListBoxes lists = AddFileLists(
        this, layout, 1, [this] { return QString::fromStdString(settings_.workingDir); },
        [](const QString& path) { return QString::fromStdString(PackageSummary(path.toStdString())); });
    binaries_ = lists.binaries;
    eeproms_ = lists.eeproms;
    customizations_ = lists.customizations;

    layout->addWidget(Named(new QLabel("Port Number :", this), control::download::kPortLabel), 2, 0);
    port_ = Named(new QComboBox(this), control::download::kPort);
    layout->addWidget(port_, 2, 1);
    layout->addWidget(new QLabel("Rate :", this), 2, 2);
    rate_ = Named(new QComboBox(this), control::download::kRate);
    FillRateList(rate_);
    layout->addWidget(rate_, 2, 3);
    layout->addWidget(new QLabel("Trivex Type : ", this), 3, 0);
    cpuType_ = Named(new QComboBox(this), control::download::kCpuType);
    for (const CpuModel& model : kCpuModels)
        cpuType_->addItem(QString::fromUtf8(model.name.data(), static_cast<int>(model.name.size())));
    layout->addWidget(cpuType_, 3, 1);

    auto* erase = new QGroupBox("Erase :", this);
    auto* eraseLayout = new QVBoxLayout(erase);
    eraseObjects_ = Named(new QCheckBox("Objects", erase), control::download::kEraseObjects);
    eraseCustomization_ = Named(new QCheckBox("Customization Files", erase), control::download::kEraseCustomization);
    eraseCustomization_->setEnabled(false);
    eraseApplication_ = Named(new QCheckBox("Application", erase), control::download::kEraseApplication);
    for (QCheckBox* box : {eraseObjects_, eraseCustomization_, eraseApplication_}) eraseLayout->addWidget(box);
    layout->addWidget(erase, 2, 4, 2, 2);
    reset_ = Named(new QCheckBox("Reset", this), control::download::kReset);
    reset_->hide();

    FollowUserSelection(binaries_, [this](QListWidgetItem* changed) { OnBinaryClicked(changed); });
}

void DownloadPage::Refresh() {
    flashPlace_ = settings_.downloadPlace == kPlaceFlash;
    workingDir_->SetRecent(settings_.recentWorkingDirs);
    FillLists();
    FillPortList(port_, moduleDir_);
    SelectPort(port_, settings_.port);
    SelectText(rate_, settings_.rate);
    eraseObjects_->setChecked(settings_.eraseObjects);
    eraseCustomization_->setChecked(settings_.eraseCustomization);
    eraseApplication_->setChecked(settings_.eraseEmbrio);
    reset_->setChecked(settings_.reset);
    const int row =
        settings_.cpuType >= 0 && settings_.cpuType < static_cast<int>(kCpuModels.size()) ? settings_.cpuType : 0;
    cpuType_->setCurrentIndex(row);
    ApplyObjectsRule();
    SetBinaryListsEnabled(!settings_.upload);
}

void DownloadPage::Store() {
    settings_.SetWorkingDir(workingDir_->Text().toStdString());
    settings_.recentWorkingDirs = workingDir_->Recent();
    if (port_->currentIndex() >= 0) settings_.port = SelectedPort(port_);
    if (rate_->currentIndex() >= 0) settings_.rate = rate_->currentText().toStdString();
    settings_.eraseObjects = eraseObjects_->isChecked();
    settings_.eraseCustomization = eraseCustomization_->isChecked();
    settings_.eraseEmbrio = eraseApplication_->isChecked();
    settings_.reset = reset_->isChecked();
    settings_.binFiles = SelectedNames(binaries_);
    settings_.eepromFiles = SelectedNames(eeproms_);
    settings_.cusFiles = SelectedNames(customizations_);
    settings_.cpuType = std::max(0, cpuType_->currentIndex());
}

// The lists show the working directory's files and select those of the
// settings. A trailing slash of the directory is dropped first.
void DownloadPage::FillLists() {
    // A reference, so dropping the slash changes the setting itself and not just the text shown.
    // One slash at most is removed: "fw/" becomes "fw".
    std::string& dir = settings_.workingDir;
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    const QString path = QString::fromStdString(dir);
    workingDir_->ShowText(path);
    FillList(binaries_, FilesWith(path, {"bin", "qpb", "qpk"}), settings_.binFiles);
    FillList(eeproms_, FilesWith(path, {"e2p"}), settings_.eepromFiles);
    FillList(customizations_, FilesWith(path, {"cus"}), settings_.cusFiles);
}

void DownloadPage::OnBinaryClicked(QListWidgetItem* clicked) {
    // The selection rule goes first because it may deselect entries, and ApplyObjectsRule looks at
    // what is still selected.
    ApplyBinarySelectionRule(binaries_, clicked, flashPlace_, eeproms_, customizations_);
    ApplyObjectsRule();
}

// This rule only enables the box; with nothing selected, or during an upload, it leaves the box as
// it is.
void DownloadPage::ApplyObjectsRule() {
    if (!binaries_->selectedItems().isEmpty() && !settings_.upload) eraseObjects_->setEnabled(true);
}

void DownloadPage::SetBinaryListsEnabled(bool on) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{binaries_, eeproms_, customizations_, eraseObjects_, eraseApplication_})
        control->setEnabled(on);
}

// Storing here writes every choice on this page to the settings, not just the Objects box, whose
// check mark is not changed by disabling it.
void DownloadPage::SetEraseObjectsEnabled(bool on) {
    eraseObjects_->setEnabled(on);
    Store();
}

void DownloadPage::SetFlashPlace(bool isFlash) {
    flashPlace_ = isFlash;
    if (!isFlash) settings_.RemoveQpbFiles();
}

QString DownloadPage::OpenWorkingDir(const QString& dir) {
    settings_.workingDir = dir.toStdString();
    FillLists();
    // Returns the directory as FillLists left it, without the trailing slash, so the caller gets
    // the form that is in the settings.
    return QString::fromStdString(settings_.workingDir);
}

void DownloadPage::ChooseWorkingDir(const QString& dir) { workingDir_->Choose(dir); }

void DownloadPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter go to the directory box. Since the base handler is not called, the key
        // event stays accepted and does not travel on to a parent, where a dialog would press its
        // default button.
        workingDir_->ChooseTyped();
        return;
    }
    SettingsPage::keyPressEvent(event);
}

}  // namespace ostrel
