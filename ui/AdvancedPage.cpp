#include "ui/AdvancedPage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "core/ControlNumbers.h"
#include "settings/AppSettings.h"
#include "ui/DownloadPage.h"
#include "ui/HexText.h"
#include "ui/UploadGroup.h"

namespace ostrel {
AdvancedPage::AdvancedPage(AppSettings& settings, DownloadPage& downloadPage)
    : SettingsPage(settings, kHelpContext), downloadPage_(downloadPage) {
    auto* layout = new QVBoxLayout(this);
    auto* place = new QGroupBox("Download in :", this);
    auto* placeLayout = new QVBoxLayout(place);
    flash_ = Named(new QRadioButton("FLASH", place), control::advanced::kPlaceFlash);
    externalRam_ = Named(new QRadioButton("External RAM", place), control::advanced::kPlaceExternalRam);
    internalRam_ = Named(new QRadioButton("Internal RAM", place), control::advanced::kPlaceInternalRam);
    int number = kPlaceFlash;
    for (QRadioButton* radio : {flash_, externalRam_, internalRam_}) {
        place_.addButton(radio, number++);
        placeLayout->addWidget(radio);
    }
    layout->addWidget(place);

    auto* form = new QFormLayout;
    noTerminalData_ = Named(new QCheckBox("Do not send terminal data", this), control::advanced::kNoTerminalData);
    eraseWholeFlash_ = Named(new QCheckBox("Erase whole FLASH", this), control::advanced::kEraseWholeFlash);
    verify_ = Named(new QCheckBox("Verify after download", this), control::advanced::kVerify);
    startAddress_ = Edit(control::advanced::kStartAddress);
    form->addRow(noTerminalData_);
    form->addRow(eraseWholeFlash_);
    form->addRow(verify_);
    stationMode_ = Named(new QCheckBox("Station mode", this), control::advanced::kStationMode);
    form->addRow(stationMode_);
    form->addRow("Download Start Address (.bin files only) :", startAddress_);
    layout->addLayout(form);

    auto* uploadGroup = new UploadGroup(this, kBrowseTitle, true);
    upload_ = uploadGroup->Enable();
    uploadWhole_ = uploadGroup->WholeFlash();
    uploadDirectory_ = uploadGroup->Directory();
    browse_ = uploadGroup->BrowseButton();
    uploadFileName_ = uploadGroup->FileName();
    uploadStart_ = uploadGroup->StartAddress();
    uploadSize_ = uploadGroup->Size();
    layout->addWidget(uploadGroup);
    layout->addStretch(1);

    connect(&place_, &QButtonGroup::idClicked, this, &AdvancedPage::OnPlace);
    connect(upload_, &QCheckBox::clicked, this, &AdvancedPage::OnUpload);
    connect(uploadWhole_, &QCheckBox::clicked, this, &AdvancedPage::OnWholeFlash);
    connect(eraseWholeFlash_, &QCheckBox::clicked, this, &AdvancedPage::OnEraseWholeFlash);
}

QLineEdit* AdvancedPage::Edit(int number) { return Named(new QLineEdit(this), number); }

void AdvancedPage::Refresh() {
    if (QAbstractButton* radio = place_.button(settings_.downloadPlace)) radio->setChecked(true);
    noTerminalData_->setChecked(settings_.doNotSendTerminalData);
    eraseWholeFlash_->setChecked(settings_.eraseWholeFlash);
    verify_->setChecked(settings_.verify);
    stationMode_->setChecked(settings_.stationMode);
    startAddress_->setText(HexText(settings_.startAddress));
    upload_->setChecked(settings_.upload);
    uploadWhole_->setChecked(settings_.uploadWhole);
    uploadDirectory_->setText(QString::fromStdString(settings_.uploadDirectory));
    uploadFileName_->setText(QString::fromStdString(settings_.uploadFileName));
    uploadStart_->setText(HexText(settings_.uploadStartAddress));
    uploadSize_->setText(HexText(settings_.uploadSize));
    startAddress_->setEnabled(settings_.downloadPlace == kPlaceFlash);
    OnUpload();
}

void AdvancedPage::Store() {
    if (place_.checkedId() >= 0) settings_.downloadPlace = place_.checkedId();
    settings_.doNotSendTerminalData = noTerminalData_->isChecked();
    settings_.eraseWholeFlash = eraseWholeFlash_->isChecked();
    settings_.verify = verify_->isChecked();
    settings_.stationMode = stationMode_->isChecked();
    settings_.startAddress = ReadHex(startAddress_->text());
    settings_.upload = upload_->isChecked();
    settings_.uploadWhole = uploadWhole_->isChecked();
    settings_.uploadDirectory = uploadDirectory_->text().toStdString();
    settings_.uploadFileName = uploadFileName_->text().toStdString();
    settings_.uploadStartAddress = ReadHex(uploadStart_->text());
    settings_.uploadSize = ReadHex(uploadSize_->text());
}

// Only a flash download has a start address; a RAM download takes no
// binary package.
void AdvancedPage::OnPlace(int place) {
    startAddress_->setEnabled(place == kPlaceFlash);
    // Leaving flash takes effect on the Download page at once, without waiting for Store: its next
    // binary click is judged by the RAM rule, and RemoveQpbFiles is called on the settings.
    if (place != kPlaceFlash) downloadPage_.SetFlashPlace(false);
}

// An upload reads flash into a file: nothing is downloaded then.
void AdvancedPage::OnUpload() {
    const bool on = upload_->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{uploadWhole_, uploadDirectory_, browse_, uploadFileName_})
        control->setEnabled(on);
    // The start and size fields depend on two check boxes, so they are left to OnWholeFlash
    // instead of the loop above.
    OnWholeFlash();
    // The FLASH button has a second condition, restrictDownloadPlace, which can keep it disabled
    // even with no upload. The RAM buttons below depend on the upload switch alone.
    flash_->setEnabled(!on && !settings_.restrictDownloadPlace);
    for (QWidget* control :
         std::initializer_list<QWidget*>{externalRam_, internalRam_, eraseWholeFlash_, noTerminalData_, verify_})
        control->setEnabled(!on);
    // Needs both conditions: with upload off and External RAM checked the field stays disabled,
    // and with upload on it is disabled even for FLASH.
    startAddress_->setEnabled(!on && place_.checkedId() == kPlaceFlash);
    downloadPage_.SetBinaryListsEnabled(!on);
}

void AdvancedPage::OnWholeFlash() {
    // The range counts only for a partial upload. With upload and whole flash both checked this is
    // false and both fields are disabled; clearing whole flash enables them.
    const bool range = upload_->isChecked() && !uploadWhole_->isChecked();
    uploadStart_->setEnabled(range);
    uploadSize_->setEnabled(range);
}

void AdvancedPage::OnEraseWholeFlash() {
    // Stores this page before calling the Download page, whose SetEraseObjectsEnabled stores that
    // page too, so one click brings the settings up to date with both pages.
    Store();
    downloadPage_.SetEraseObjectsEnabled(!eraseWholeFlash_->isChecked());
}

}  // namespace ostrel
