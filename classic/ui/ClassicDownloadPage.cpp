#include "classic/ui/ClassicDownloadPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ControlNumbers.h"
#include "ui/FileLists.h"
#include "ui/PortAndRateLists.h"
#include "ui/WorkingDirBox.h"

namespace ostrel::classic {

ClassicDownloadPage::ClassicDownloadPage(ClassicSettings& settings, std::string moduleDir)
    : ClassicPage(settings, kHelpContext), moduleDir_(std::move(moduleDir)) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Working Dir :", this), 0, 0);
    workingDir_ = new WorkingDirBox(this, kBrowseTitle, [this](const QString& dir) { return OpenWorkingDir(dir); });
    layout->addWidget(workingDir_->Combo(), 0, 1, 1, 4);
    layout->addWidget(workingDir_->BrowseButton(), 0, 5);

    const FileListBoxes lists =
        AddFileLists(this, layout, 1, [this] { return QString::fromStdString(settings_.workingDir); });
    binaries_ = lists.binaries;
    eeproms_ = lists.eeproms;
    customizations_ = lists.customizations;

    layout->addWidget(Named(new QLabel("Port Number :", this), control::download::kPortLabel), 2, 0);
    port_ = Named(new QComboBox(this), control::download::kPort);
    layout->addWidget(port_, 2, 1);
    layout->addWidget(new QLabel("Rate :", this), 3, 0);
    rate_ = Named(new QComboBox(this), control::download::kRate);
    FillRateList(rate_);
    layout->addWidget(rate_, 3, 1);
    reset_ = Named(new QCheckBox("Reset after download", this), control::download::kReset);
    layout->addWidget(reset_, 4, 0, 1, 2);

    auto* erase = new QGroupBox("Erase :", this);
    auto* eraseLayout = new QVBoxLayout(erase);
    // The firmware is always erased before it is written: the box shows
    // the setting and cannot be changed.
    eraseFirmware_ = Named(new QCheckBox("Corvane Binary", erase), control::download::kEraseFirmware);
    eraseFirmware_->setEnabled(false);
    eraseObjects_ = Named(new QCheckBox("Objects", erase), control::download::kEraseObjects);
    eraseCustomization_ = Named(new QCheckBox("Customization Files", erase), control::download::kEraseCustomization);
    for (QCheckBox* box : {eraseFirmware_, eraseObjects_, eraseCustomization_}) eraseLayout->addWidget(box);
    layout->addWidget(erase, 2, 3, 3, 3);

    FollowUserSelection(binaries_, [this](QListWidgetItem* changed) {
        ApplyBinarySelectionRule(binaries_, changed, flashPlace_, eeproms_, customizations_);
    });
}

void ClassicDownloadPage::Refresh() {
    flashPlace_ = settings_.downloadPlace == DownloadPlace::Flash;
    workingDir_->SetRecent(settings_.recentWorkingDirs);
    FillLists();
    FillPortList(port_, moduleDir_);
    SelectPort(port_, settings_.port);
    SelectText(rate_, settings_.rate);
    eraseFirmware_->setChecked(settings_.eraseFirmwareBinary);
    eraseObjects_->setChecked(settings_.eraseObjects);
    eraseObjects_->setEnabled(!settings_.eraseWholeFlash);
    eraseCustomization_->setChecked(settings_.eraseCustomizationFiles);
    reset_->setChecked(settings_.reset);
}

void ClassicDownloadPage::Store() {
    settings_.workingDir = workingDir_->Text().toStdString();
    settings_.recentWorkingDirs = workingDir_->Recent();
    if (port_->currentIndex() >= 0) settings_.port = SelectedPort(port_);
    if (rate_->currentIndex() >= 0) settings_.rate = rate_->currentText().toStdString();
    settings_.eraseObjects = eraseObjects_->isChecked();
    settings_.eraseCustomizationFiles = eraseCustomization_->isChecked();
    settings_.reset = reset_->isChecked();
    settings_.binFiles = SelectedNames(binaries_);
    settings_.eepromFiles = SelectedNames(eeproms_);
    settings_.cusFiles = SelectedNames(customizations_);
}

// The lists show the working directory's files and select those of the
// settings. A trailing slash of the directory is dropped first.
void ClassicDownloadPage::FillLists() {
    // A reference, so the trimming changes the setting itself. One slash goes at most: "/data/fw/"
    // becomes "/data/fw", and a lone "/" becomes empty.
    std::string& dir = settings_.workingDir;
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    const QString path = QString::fromStdString(dir);
    workingDir_->ShowText(path);
    // The names in the settings decide what is selected, so they must be current before this call.
    FillList(binaries_, FilesWith(path, {"bin", "qpb"}), settings_.binFiles);
    FillList(eeproms_, FilesWith(path, {"e2p"}), settings_.eepromFiles);
    FillList(customizations_, FilesWith(path, {"cus"}), settings_.cusFiles);
}

void ClassicDownloadPage::SetEraseObjectsEnabled(bool on) {
    eraseObjects_->setEnabled(on);
    // Stores the whole page, not just this box, so the other choices made here reach the settings
    // as well.
    Store();
}

// A RAM download takes no binary package.
void ClassicDownloadPage::SetFlashPlace(bool isFlash) {
    flashPlace_ = isFlash;
    if (isFlash) return;
    std::erase_if(settings_.binFiles,
                  [](const std::string& name) { return ExtensionOf(QString::fromStdString(name)) == "qpb"; });
}

QString ClassicDownloadPage::OpenWorkingDir(const QString& dir) {
    settings_.workingDir = dir.toStdString();
    FillLists();
    // Read again after FillLists, which may have shortened the directory.
    return QString::fromStdString(settings_.workingDir);
}

void ClassicDownloadPage::ChooseWorkingDir(const QString& dir) { workingDir_->Choose(dir); }

void ClassicDownloadPage::keyPressEvent(QKeyEvent* event) {
    // Return and the keypad's Enter both open the typed directory. The event ends here and does
    // not reach the base class; other keys do.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        workingDir_->ChooseTyped();
        return;
    }
    ClassicPage::keyPressEvent(event);
}

}  // namespace ostrel::classic
