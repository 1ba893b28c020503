#include "classic/ui/ClassicAdvancedPage.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "classic/ui/ClassicDownloadPage.h"
#include "classic/ui/CpuTypeNames.h"
#include "ui/HexText.h"

namespace ostrel::classic {

ClassicAdvancedPage::ClassicAdvancedPage(ClassicSettings& settings, ClassicDownloadPage& downloadPage)
    : ClassicPage(settings, kHelpContext), downloadPage_(downloadPage) {
    auto* layout = new QVBoxLayout(this);
    auto* place = new QGroupBox("Download in :", this);
    auto* placeLayout = new QHBoxLayout(place);
    flash_ = Named(new QRadioButton("FLASH", place), 1200);
    externalRam_ = Named(new QRadioButton("External RAM", place), 1201);
    internalRam_ = Named(new QRadioButton("Internal RAM", place), 1202);
    int number = static_cast<int>(DownloadPlace::Flash);
    for (QRadioButton* radio : {flash_, externalRam_, internalRam_}) {
        place_.addButton(radio, number++);
        placeLayout->addWidget(radio);
    }
    layout->addWidget(place);

    auto* form = new QFormLayout;
    eraseWholeFlash_ = Named(new QCheckBox("Erase whole FLASH", this), 1071);
    sendFF_ = Named(new QCheckBox("Send FF (for handsets only)", this), 1072);
    noTerminalData_ = Named(new QCheckBox("Do not send terminal data", this), 1099);
    startAddress_ = Edit(1068);
    cpuType_ = Named(new QComboBox(this), 1112);
    for (const char* name : kCpuTypeNames) cpuType_->addItem(name);
    form->addRow(eraseWholeFlash_);
    form->addRow(sendFF_);
    form->addRow(noTerminalData_);
    form->addRow("Download Start Address :", startAddress_);
    form->addRow("CPU Type : ", cpuType_);
    layout->addLayout(form);

    auto* uploadGroup = Named(new QGroupBox("Upload", this), 1084);
    auto* uploadForm = new QFormLayout(uploadGroup);
    upload_ = Named(new QCheckBox("Enable", uploadGroup), 1092);
    uploadForm->addRow(upload_);
    uploadDirectory_ = Edit(1058);
    browse_ = Named(new QPushButton("...", uploadGroup), 1100);
    auto* directory = new QHBoxLayout;
    directory->addWidget(uploadDirectory_);
    directory->addWidget(browse_);
    uploadForm->addRow("Directory :", directory);
    uploadFileName_ = Edit(1057);
    uploadForm->addRow("File Name :", uploadFileName_);
    uploadStart_ = Edit(1056);
    uploadForm->addRow("Start Address :", uploadStart_);
    uploadSize_ = Edit(1059);
    uploadForm->addRow("Upload Size :", uploadSize_);
    layout->addWidget(uploadGroup);
    layout->addStretch(1);

    connect(&place_, &QButtonGroup::idClicked, this, &ClassicAdvancedPage::OnPlace);
    connect(upload_, &QCheckBox::clicked, this, &ClassicAdvancedPage::ApplyEnabling);
    connect(eraseWholeFlash_, &QCheckBox::clicked, this, &ClassicAdvancedPage::OnEraseWholeFlash);
    connect(browse_, &QPushButton::clicked, this, &ClassicAdvancedPage::Browse);
}

QLineEdit* ClassicAdvancedPage::Edit(int number) { return Named(new QLineEdit(this), number); }

void ClassicAdvancedPage::Refresh() {
    if (QAbstractButton* radio = place_.button(static_cast<int>(settings_.downloadPlace))) radio->setChecked(true);
    eraseWholeFlash_->setChecked(settings_.eraseWholeFlash);
    sendFF_->setChecked(settings_.sendFF);
    noTerminalData_->setChecked(settings_.noTerminalData);
    startAddress_->setText(HexText(settings_.startAddress));
    cpuType_->setCurrentIndex(settings_.cpuType >= 0 && settings_.cpuType < cpuType_->count() ? settings_.cpuType : 0);
    upload_->setChecked(settings_.upload);
    uploadDirectory_->setText(QString::fromStdString(settings_.uploadDirectory));
    uploadFileName_->setText(QString::fromStdString(settings_.uploadFileName));
    uploadStart_->setText(HexText(settings_.uploadStartAddress));
    uploadSize_->setText(HexText(settings_.uploadSize));
    ApplyEnabling();
}

void ClassicAdvancedPage::Store() {
    if (place_.checkedId() >= 0) settings_.downloadPlace = static_cast<DownloadPlace>(place_.checkedId());
    settings_.eraseWholeFlash = eraseWholeFlash_->isChecked();
    settings_.sendFF = sendFF_->isChecked();
    settings_.noTerminalData = noTerminalData_->isChecked();
    settings_.startAddress = ReadHex(startAddress_->text());
    settings_.cpuType = std::max(0, cpuType_->currentIndex());
    settings_.upload = upload_->isChecked();
    settings_.uploadDirectory = uploadDirectory_->text().toStdString();
    settings_.uploadFileName = uploadFileName_->text().toStdString();
    settings_.uploadStartAddress = ReadHex(uploadStart_->text());
    settings_.uploadSize = ReadHex(uploadSize_->text());
}

// Only a flash download has a start address; a RAM download takes no
// binary package.
void ClassicAdvancedPage::OnPlace(int place) {
    ApplyEnabling();
    downloadPage_.SetFlashPlace(place == static_cast<int>(DownloadPlace::Flash));
}

// With the upload on, the place stays where it is and the start address
// is not asked for; the RAM places are offered only when the settings
// allow them.
void ClassicAdvancedPage::ApplyEnabling() {
    const bool upload = upload_->isChecked();
    for (QWidget* field :
         std::initializer_list<QWidget*>{uploadDirectory_, browse_, uploadFileName_, uploadStart_, uploadSize_})
        field->setEnabled(upload);
    flash_->setEnabled(!upload);
    externalRam_->setEnabled(!upload && !settings_.disableRamRadioButtons);
    internalRam_->setEnabled(!upload && !settings_.disableRamRadioButtons);
    startAddress_->setEnabled(!upload && place_.checkedId() == static_cast<int>(DownloadPlace::Flash));
}

void ClassicAdvancedPage::OnEraseWholeFlash() {
    Store();
    downloadPage_.SetEraseObjectsEnabled(!eraseWholeFlash_->isChecked());
}

void ClassicAdvancedPage::Browse() {
    QString dir = QFileDialog::getExistingDirectory(this, kBrowseTitle, uploadDirectory_->text());
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    if (!dir.isEmpty()) uploadDirectory_->setText(dir);
}

}  // namespace ostrel::classic
