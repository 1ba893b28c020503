#include "ui/DownloadPage.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "link/cpu/CpuFamilies.h"
#include "package/binary/BinaryFile.h"
#include "settings/AppSettings.h"
#include "settings/PortMap.h"

namespace ostrel {
namespace {

const char* const kRates[] = {"115200", "230400", "460800", "921600"};

QString Extension(const QString& name) { return QFileInfo(name).suffix().toLower(); }

// Names of the directory's files whose extension is one of `extensions`
// (letter case ignored), grouped by extension in that order.
QStringList FilesWith(const QString& dir, std::initializer_list<const char*> extensions) {
    const QStringList all = QDir(dir).entryList(QDir::Files, QDir::Name);
    QStringList names;
    for (const char* extension : extensions)
        for (const QString& name : all)
            if (Extension(name) == extension) names << name;
    return names;
}

void Fill(QListWidget* list, const QStringList& names, const std::vector<std::string>& selected) {
    list->clear();
    list->addItems(names);
    for (int row = 0; row < list->count(); ++row) {
        const std::string name = list->item(row)->text().toStdString();
        list->item(row)->setSelected(std::find(selected.begin(), selected.end(), name) != selected.end());
    }
}

std::vector<std::string> Selected(const QListWidget* list) {
    std::vector<std::string> names;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected()) names.push_back(list->item(row)->text().toStdString());
    return names;
}

// "%.2f" below 10, "%.1f" below 100, "%.0f" from 100 on, with " Ko".
QString Kibibytes(std::uint64_t bytes) {
    const double kib = static_cast<double>(bytes) / 1024;
    return QString::number(kib, 'f', kib < 10 ? 2 : kib < 100 ? 1 : 0) + " Ko";
}

void SelectText(QComboBox* box, const std::string& text) {
    const int index = box->findText(QString::fromStdString(text));
    if (index >= 0) box->setCurrentIndex(index);
}

}  // namespace

DownloadPage::DownloadPage(AppSettings& settings, std::string moduleDir)
    : SettingsPage(settings, kHelpContext), moduleDir_(std::move(moduleDir)) {
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Working Dir :", this), 0, 0);
    workingDir_ = Named(new QComboBox(this), 1073);
    workingDir_->setEditable(true);
    workingDir_->setInsertPolicy(QComboBox::NoInsert);
    layout->addWidget(workingDir_, 0, 1, 1, 4);
    browse_ = Named(new QPushButton("...", this), 1007);
    layout->addWidget(browse_, 0, 5);

    binaries_ = Named(new QListWidget(this), 1006);
    eeproms_ = Named(new QListWidget(this), 1008);
    customizations_ = Named(new QListWidget(this), 1009);
    int column = 0;
    for (QListWidget* list : {binaries_, eeproms_, customizations_}) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->viewport()->installEventFilter(this);
        list->setMouseTracking(true);
        layout->addWidget(list, 1, column, 1, 2);
        column += 2;
    }

    layout->addWidget(Named(new QLabel("Port Number :", this), 1093), 2, 0);
    port_ = Named(new QComboBox(this), 1075);
    layout->addWidget(port_, 2, 1);
    layout->addWidget(new QLabel("Rate :", this), 2, 2);
    rate_ = Named(new QComboBox(this), 1076);
    for (const char* rate : kRates) rate_->addItem(rate);
    layout->addWidget(rate_, 2, 3);
    layout->addWidget(new QLabel("Trivex Type : ", this), 3, 0);
    cpuType_ = Named(new QComboBox(this), 1112);
    for (const CpuModel& model : kCpuModels)
        cpuType_->addItem(QString::fromUtf8(model.name.data(), static_cast<int>(model.name.size())));
    layout->addWidget(cpuType_, 3, 1);

    auto* erase = new QGroupBox("Erase :", this);
    auto* eraseLayout = new QVBoxLayout(erase);
    eraseObjects_ = Named(new QCheckBox("Objects", erase), 1066);
    eraseCustomization_ = Named(new QCheckBox("Customization Files", erase), 1067);
    eraseCustomization_->setEnabled(false);
    eraseApplication_ = Named(new QCheckBox("Application", erase), 1120);
    for (QCheckBox* box : {eraseObjects_, eraseCustomization_, eraseApplication_}) eraseLayout->addWidget(box);
    layout->addWidget(erase, 2, 4, 2, 2);
    reset_ = Named(new QCheckBox("Reset", this), 1062);
    reset_->hide();

    connect(binaries_, &QListWidget::itemClicked, this, &DownloadPage::OnBinaryClicked);
    connect(workingDir_, &QComboBox::activated, this, [this](int index) {
        settings_.workingDir = index >= 0 ? workingDir_->itemText(index).toStdString() : " ";
        FillLists();
    });
    connect(browse_, &QPushButton::clicked, this, &DownloadPage::Browse);
}

void DownloadPage::Refresh() {
    flashPlace_ = settings_.downloadPlace == kPlaceFlash;
    workingDir_->clear();
    for (const std::string& dir : settings_.recentWorkingDirs) workingDir_->addItem(QString::fromStdString(dir));
    FillLists();
    port_->clear();
    for (const std::string& name : PortMap(moduleDir_).availablePorts())
        port_->addItem("COM" + QString::number(PortNumberOf(name)));
    SelectText(port_, settings_.port);
    SelectText(rate_, settings_.rate);
    eraseObjects_->setChecked(settings_.eraseObjects);
    eraseCustomization_->setChecked(settings_.eraseCustomization);
    eraseApplication_->setChecked(settings_.eraseEmbrio);
    reset_->setChecked(settings_.reset);
    const int row = settings_.cpuType >= 0 && settings_.cpuType < static_cast<int>(kCpuModels.size())
                        ? settings_.cpuType : 0;
    cpuType_->setCurrentIndex(row);
    ApplyObjectsRule();
    SetBinaryListsEnabled(!settings_.upload);
}

void DownloadPage::Store() {
    settings_.SetWorkingDir(workingDir_->currentText().toStdString());
    settings_.recentWorkingDirs.clear();
    for (int i = 0; i < workingDir_->count(); ++i)
        settings_.recentWorkingDirs.push_back(workingDir_->itemText(i).toStdString());
    if (port_->currentIndex() >= 0) settings_.port = port_->currentText().toStdString();
    if (rate_->currentIndex() >= 0) settings_.rate = rate_->currentText().toStdString();
    settings_.eraseObjects = eraseObjects_->isChecked();
    settings_.eraseCustomization = eraseCustomization_->isChecked();
    settings_.eraseEmbrio = eraseApplication_->isChecked();
    settings_.reset = reset_->isChecked();
    settings_.binFiles = Selected(binaries_);
    settings_.eepromFiles = Selected(eeproms_);
    settings_.cusFiles = Selected(customizations_);
    settings_.cpuType = std::max(0, cpuType_->currentIndex());
}

// The lists show the working directory's files and select those of the
// settings. A trailing slash of the directory is dropped first.
void DownloadPage::FillLists() {
    std::string& dir = settings_.workingDir;
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    const QString path = QString::fromStdString(dir);
    workingDir_->setEditText(path);
    Fill(binaries_, FilesWith(path, {"bin", "qpb", "qpk"}), settings_.binFiles);
    Fill(eeproms_, FilesWith(path, {"e2p"}), settings_.eepromFiles);
    Fill(customizations_, FilesWith(path, {"cus"}), settings_.cusFiles);
}

// A .qpb or .qpk only downloads into flash; a .bin or a .qpk goes alone,
// while several .qpb files may go together; a .qpk brings its own EEPROM
// and customization files.
void DownloadPage::OnBinaryClicked(QListWidgetItem* clicked) {
    const QString extension = Extension(clicked->text());
    const bool package = extension == "qpb" || extension == "qpk";
    if (!flashPlace_ && package) clicked->setSelected(false);
    if (binaries_->count() > 1) {
        const bool alone = extension == "bin" || extension == "qpk";
        for (int row = 0; row < binaries_->count(); ++row) {
            QListWidgetItem* item = binaries_->item(row);
            if (alone ? item != clicked : Extension(item->text()) == "bin") item->setSelected(false);
        }
        if (extension == "qpk") {
            eeproms_->clearSelection();
            customizations_->clearSelection();
        }
    }
    ApplyObjectsRule();
}

void DownloadPage::ApplyObjectsRule() {
    if (!binaries_->selectedItems().isEmpty() && !settings_.upload) eraseObjects_->setEnabled(true);
}

void DownloadPage::SetBinaryListsEnabled(bool on) {
    for (QWidget* control : std::initializer_list<QWidget*>{binaries_, eeproms_, customizations_, eraseObjects_,
                                                            eraseApplication_})
        control->setEnabled(on);
}

void DownloadPage::SetEraseObjectsEnabled(bool on) {
    eraseObjects_->setEnabled(on);
    Store();
}

void DownloadPage::SetFlashPlace(bool isFlash) {
    flashPlace_ = isFlash;
    if (!isFlash) settings_.RemoveQpbFiles();
}

void DownloadPage::ChooseWorkingDir(const QString& dir) {
    settings_.workingDir = dir.toStdString();
    FillLists();
    const QString stored = QString::fromStdString(settings_.workingDir);
    if (stored.trimmed().isEmpty()) return;
    if (workingDir_->findText(stored) < 0) {
        if (workingDir_->count() >= static_cast<int>(AppSettings::kMaxRecentWorkingDirs)) workingDir_->removeItem(0);
        workingDir_->addItem(stored);
    }
    workingDir_->setCurrentIndex(workingDir_->findText(stored));
}

void DownloadPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ChooseWorkingDir(workingDir_->currentText());
        return;
    }
    SettingsPage::keyPressEvent(event);
}

void DownloadPage::Browse() {
    QString start = workingDir_->currentText();
    if (start.trimmed().isEmpty()) start = QDir::rootPath();
    const QString dir = QFileDialog::getExistingDirectory(this, kBrowseTitle, start);
    if (!dir.isEmpty()) ChooseWorkingDir(dir);
}

// The tooltip of a list entry: name, size, last change and what the file
// holds, or nothing when the file is gone.
bool DownloadPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return SettingsPage::eventFilter(watched, event);
    auto* list = qobject_cast<QListWidget*>(watched->parent());
    auto* help = static_cast<QHelpEvent*>(event);
    const QListWidgetItem* item = list ? list->itemAt(help->pos()) : nullptr;
    const QString tip = item ? FileTip(item->text()) : QString();
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, list);
    return true;
}

QString DownloadPage::FileTip(const QString& name) const {
    const QString path = QDir(QString::fromStdString(settings_.workingDir)).filePath(name);
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    QString nameLine = name, sizeLine = Kibibytes(static_cast<std::uint64_t>(info.size())), contentLine;
    if (Extension(name) == "qpb") {
        const BinaryFile file(path.toStdString());
        const quint32 origin = file.opened() ? file.startAddress() : 0u;
        nameLine += " (0x" + QString::number(origin, 16).rightJustified(8, '0').toUpper() + ")";
        sizeLine += " (" + Kibibytes(file.opened() ? file.size() : 0) + ")";
        contentLine = "Target : " + QString::fromStdString(file.opened() ? file.mediumName() : std::string());
    }
    const QString changed = info.lastModified().toString("dd/MM/yyyy  HH:mm");
    QStringList lines{nameLine, sizeLine, changed};
    if (!contentLine.isEmpty()) lines << contentLine;
    return lines.join('\n');
}

}  // namespace ostrel
