#include "ui/UploadGroup.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>

#include "core/ControlNumbers.h"

namespace ostrel {

UploadGroup::UploadGroup(QWidget* parent, const char* browseTitle, bool wholeFlashBox)
    : QGroupBox("Upload", parent), browseTitle_(browseTitle) {
    setObjectName(QString::number(control::advanced::kUpload));
    auto* form = new QFormLayout(this);
    enable_ = new QCheckBox("Enable", this);
    enable_->setObjectName(QString::number(control::advanced::kUploadEnable));
    if (wholeFlashBox) {
        wholeFlash_ = new QCheckBox("Whole flash", this);
        wholeFlash_->setObjectName(QString::number(control::advanced::kUploadWhole));
        form->addRow(enable_, wholeFlash_);
    } else {
        form->addRow(enable_);
    }
    directory_ = Edit(control::advanced::kUploadDirectory);
    browse_ = new QPushButton("...", this);
    browse_->setObjectName(QString::number(control::advanced::kUploadBrowse));
    auto* directory = new QHBoxLayout;
    directory->addWidget(directory_);
    directory->addWidget(browse_);
    form->addRow("Directory :", directory);
    fileName_ = Edit(control::advanced::kUploadFileName);
    form->addRow("File Name :", fileName_);
    start_ = Edit(control::advanced::kUploadStart);
    form->addRow("Start Address :", start_);
    size_ = Edit(control::advanced::kUploadSize);
    form->addRow("Upload Size :", size_);
    connect(browse_, &QPushButton::clicked, this, &UploadGroup::Browse);
}

QLineEdit* UploadGroup::Edit(int number) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(number));
    return edit;
}

// A chosen folder, without a trailing slash, becomes the directory.
void UploadGroup::Browse() {
    // The dialog opens at the present directory. "/data/" would become "/data", while "/" stays
    // because the loop stops at one character.
    QString dir = QFileDialog::getExistingDirectory(this, browseTitle_, directory_->text());
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    // A cancelled dialog returns an empty string and leaves the field as it was.
    if (!dir.isEmpty()) directory_->setText(dir);
}

}  // namespace ostrel
