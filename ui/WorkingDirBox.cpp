#include "ui/WorkingDirBox.h"

#include <QDir>
#include <QFileDialog>

#include "core/ControlNumbers.h"

namespace ostrel {

WorkingDirBox::WorkingDirBox(QWidget* page, const char* browseTitle, std::function<QString(const QString&)> open)
    : QObject(page), page_(page), browseTitle_(browseTitle), open_(std::move(open)) {
    combo_ = new QComboBox(page);
    combo_->setObjectName(QString::number(control::download::kWorkingDir));
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    browse_ = new QPushButton("...", page);
    browse_->setObjectName(QString::number(control::download::kBrowseWorkingDir));
    // A blank directory when nothing is selected.
    connect(combo_, &QComboBox::activated, this,
            [this](int index) { open_(index >= 0 ? combo_->itemText(index) : QString(" ")); });
    connect(browse_, &QPushButton::clicked, this, &WorkingDirBox::Browse);
}

// The oldest directory must come first, because Choose drops index 0 and appends at the end.
void WorkingDirBox::SetRecent(const std::vector<std::string>& dirs) {
    combo_->clear();
    for (const std::string& dir : dirs) combo_->addItem(QString::fromStdString(dir));
}

std::vector<std::string> WorkingDirBox::Recent() const {
    std::vector<std::string> dirs;
    for (int i = 0; i < combo_->count(); ++i) dirs.push_back(combo_->itemText(i).toStdString());
    return dirs;
}

void WorkingDirBox::Choose(const QString& dir) {
    const QString stored = open_(dir);
    // A blank result leaves the list untouched.
    if (stored.trimmed().isEmpty()) return;
    // A known directory keeps its place. With A to E in the list, a new F removes A and leaves B
    // to F.
    if (combo_->findText(stored) < 0) {
        if (combo_->count() >= kMaxRecent) combo_->removeItem(0);
        combo_->addItem(stored);
    }
    // Selecting by code does not emit activated, so open_ is not run a second time.
    combo_->setCurrentIndex(combo_->findText(stored));
}

// The browser starts at the current directory, or at the root when there
// is none.
void WorkingDirBox::Browse() {
    QString start = combo_->currentText();
    if (start.trimmed().isEmpty()) start = QDir::rootPath();
    const QString dir = QFileDialog::getExistingDirectory(page_, browseTitle_, start);
    // Cancelling returns an empty string and changes nothing.
    if (!dir.isEmpty()) Choose(dir);
}

}  // namespace ostrel
