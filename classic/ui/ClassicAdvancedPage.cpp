#include "classic/ui/ClassicAdvancedPage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "classic/ui/ClassicDownloadPage.h"
#include "classic/ui/CpuTypeNames.h"
#include "core/ControlNumbers.h"
#include "ui/HexText.h"
#include "ui/UploadGroup.h"

namespace ostrel::classic {

ClassicAdvancedPage::ClassicAdvancedPage(ClassicSettings& settings, ClassicDownloadPage& downloadPage)
    : ClassicPage(settings, kHelpContext), downloadPage_(downloadPage) {
    auto* layout = new QVBoxLayout(this);
    auto* place = new QGroupBox("Download in :", this);
    auto* placeLayout = new QHBoxLayout(place);
    flash_ = Named(new QRadioButton("FLASH", place), control::advanced::kPlaceFlash);
    externalRam_ = Named(new QRadioButton("External RAM", place), control::advanced::kPlaceExternalRam);
    internalRam_ = Named(new QRadioButton("Internal RAM", place), control::advanced::kPlaceInternalRam);
    int number = static_cast<int>(DownloadPlace::Flash);
    for (QRadioButton* radio : {flash_, externalRam_, internalRam_}) {
        place_.addButton(radio, number++);
        placeLayout->addWidget(radio);
    }
    layout->addWidget(place);

    auto* form = new QFormLayout;
    eraseWholeFlash_ = Named(new QCheckBox("Erase whole FLASH", this), control::advanced::kEraseWholeFlash);
    sendFF_ = Named(new QCheckBox("Send FF (for handsets only)", this), control::advanced::kSendFF);
    noTerminalData_ = Named(new QCheckBox("Do not send terminal data", this), control::advanced::kNoTerminalData);
    stationMode_ = Named(new QCheckBox("Station mode", this), control::advanced::kStationMode);
    startAddress_ = Named(new QLineEdit(this), control::advanced::kStartAddress);
    cpuType_ = Named(new QComboBox(this), control::advanced::kCpuType);
    for (const char* name : kCpuTypeNames) cpuType_->addItem(name);
    form->addRow(eraseWholeFlash_);
    form->addRow(sendFF_);
    form->addRow(noTerminalData_);
    form->addRow(stationMode_);
    form->addRow("Download Start Address :", startAddress_);
    form->addRow("CPU Type : ", cpuType_);
    layout->addLayout(form);

    upload_ = new UploadGroup(this, kBrowseTitle, false);
    layout->addWidget(upload_);
    layout->addStretch(1);

    connect(&place_, &QButtonGroup::idClicked, this, &ClassicAdvancedPage::OnPlace);
    connect(upload_->Enable(), &QCheckBox::clicked, this, &ClassicAdvancedPage::ApplyEnabling);
    connect(eraseWholeFlash_, &QCheckBox::clicked, this, &ClassicAdvancedPage::OnEraseWholeFlash);
}

void ClassicAdvancedPage::Refresh() {
    if (QAbstractButton* radio = place_.button(static_cast<int>(settings_.downloadPlace))) radio->setChecked(true);
    eraseWholeFlash_->setChecked(settings_.eraseWholeFlash);
    sendFF_->setChecked(settings_.sendFF);
    noTerminalData_->setChecked(settings_.noTerminalData);
    stationMode_->setChecked(settings_.stationMode);
    startAddress_->setText(HexText(settings_.startAddress));
    cpuType_->setCurrentIndex(settings_.cpuType >= 0 && settings_.cpuType < cpuType_->count() ? settings_.cpuType : 0);
    upload_->Enable()->setChecked(settings_.upload);
    upload_->Directory()->setText(QString::fromStdString(settings_.uploadDirectory));
    upload_->FileName()->setText(QString::fromStdString(settings_.uploadFileName));
    upload_->StartAddress()->setText(HexText(settings_.uploadStartAddress));
    upload_->Size()->setText(HexText(settings_.uploadSize));
    ApplyEnabling();
}

void ClassicAdvancedPage::Store() {
    if (place_.checkedId() >= 0) settings_.downloadPlace = static_cast<DownloadPlace>(place_.checkedId());
    settings_.eraseWholeFlash = eraseWholeFlash_->isChecked();
    settings_.sendFF = sendFF_->isChecked();
    settings_.noTerminalData = noTerminalData_->isChecked();
    settings_.stationMode = stationMode_->isChecked();
    settings_.startAddress = ReadHex(startAddress_->text());
    settings_.cpuType = std::max(0, cpuType_->currentIndex());
    settings_.upload = upload_->Enable()->isChecked();
    settings_.uploadDirectory = upload_->Directory()->text().toStdString();
    settings_.uploadFileName = upload_->FileName()->text().toStdString();
    settings_.uploadStartAddress = ReadHex(upload_->StartAddress()->text());
    settings_.uploadSize = ReadHex(upload_->Size()->text());
}

// Only a flash download has a start address; a RAM download takes no
// binary package.
void ClassicAdvancedPage::OnPlace(int place) {
    ApplyEnabling();
    // Leaving flash makes the Download page drop the "qpb" names from the settings. The place
    // itself reaches the settings only with Store.
    downloadPage_.SetFlashPlace(place == static_cast<int>(DownloadPlace::Flash));
}

// With the upload on, the place stays where it is and the start address
// is not asked for; the RAM places are offered only when the settings
// allow them.
void ClassicAdvancedPage::ApplyEnabling() {
    const bool upload = upload_->Enable()->isChecked();
    for (QWidget* field :
         std::initializer_list<QWidget*>{upload_->Directory(), upload_->BrowseButton(), upload_->FileName(),
                                         upload_->StartAddress(), upload_->Size()})
        field->setEnabled(upload);
    flash_->setEnabled(!upload);
    externalRam_->setEnabled(!upload && !settings_.disableRamRadioButtons);
    internalRam_->setEnabled(!upload && !settings_.disableRamRadioButtons);
    startAddress_->setEnabled(!upload && place_.checkedId() == static_cast<int>(DownloadPlace::Flash));
}

void ClassicAdvancedPage::OnEraseWholeFlash() {
    // Stores this page first, so that the settings already hold the new whole-flash choice when
    // the Download page reacts. That page then enables or disables its Objects box and stores its
    // own controls too.
    Store();
    downloadPage_.SetEraseObjectsEnabled(!eraseWholeFlash_->isChecked());
}

}  // namespace ostrel::classic
