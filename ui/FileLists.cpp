#include "ui/FileLists.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QVBoxLayout>
#include <QToolTip>
#include <algorithm>

#include "core/ControlNumbers.h"
#include "package/binary/BinaryFile.h"

namespace ostrel {
namespace {

// "%.2f" below 10, "%.1f" below 100, "%.0f" from 100 on, with " Ko".
QString Kibibytes(std::uint64_t bytes) {
    // The number of decimals is chosen before rounding: 1536 bytes give "1.50 Ko" and 20480 give
    // "20.0 Ko", but 10239 bytes are just under 10 and give "10.00 Ko".
    const double kib = static_cast<double>(bytes) / 1024;
    return QString::number(kib, 'f', kib < 10 ? 2 : kib < 100 ? 1 : 0) + " Ko";
}

// Set on a list while the program changes its selection.
constexpr const char* kProgramSelecting = "programSelecting";

class ProgramSelecting {
public:
    explicit ProgramSelecting(QListWidget* list) : list_(list), was_(list->property(kProgramSelecting).toBool()) {
        list_->setProperty(kProgramSelecting, true);
    }
    ~ProgramSelecting() { list_->setProperty(kProgramSelecting, was_); }
    ProgramSelecting(const ProgramSelecting&) = delete;
    ProgramSelecting& operator=(const ProgramSelecting&) = delete;

private:
    QListWidget* list_;
    bool was_;
};

// The headings of the three lists.
constexpr const char* kListHeadings[] = {"Binaries", "EEPROM parameter files", "Customization files"};

}  // namespace

// Only the part after the last dot counts: "a.b.BIN" gives "bin", and a name without a dot gives
// an empty string.
QString ExtensionOf(const QString& name) { return QFileInfo(name).suffix().toLower(); }

QStringList FilesWith(const QString& dir, std::initializer_list<const char*> extensions) {
    const QStringList all = QDir(dir).entryList(QDir::Files, QDir::Name);
    QStringList names;
    // The outer loop runs over the extensions, which makes the groups: with "bin" before "qpb",
    // z.bin comes before a.qpb. Within a group the directory's name order is kept.
    for (const char* extension : extensions)
        for (const QString& name : all)
            if (ExtensionOf(name) == extension) names << name;
    return names;
}

void FillList(QListWidget* list, const QStringList& names, const std::vector<std::string>& selected) {
    const ProgramSelecting selecting(list);
    list->clear();
    list->addItems(names);
    for (int row = 0; row < list->count(); ++row) {
        const std::string name = list->item(row)->text().toStdString();
        list->item(row)->setSelected(std::find(selected.begin(), selected.end(), name) != selected.end());
    }
}

std::vector<std::string> SelectedNames(const QListWidget* list) {
    std::vector<std::string> names;
    // Goes through the rows because selectedItems() does not promise list order.
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected()) names.push_back(list->item(row)->text().toStdString());
    return names;
}

void SelectText(QComboBox* box, const std::string& text) {
    // findText gives -1 when nothing matches, and setting that index clears the current entry.
    box->setCurrentIndex(box->findText(QString::fromStdString(text)));
}

// The entry of the change: the current one when its selection changed (a
// click, Space), else the first that changed.
void FollowUserSelection(QListWidget* list, std::function<void(QListWidgetItem*)> changed) {
    QObject::connect(
        list->selectionModel(), &QItemSelectionModel::selectionChanged, list,
        [list, changed = std::move(changed)](const QItemSelection& selected, const QItemSelection& deselected) {
            if (list->property(kProgramSelecting).toBool()) return;
            const QModelIndex current = list->currentIndex();
            QModelIndex index;
            if (selected.contains(current) || deselected.contains(current))
                index = current;
            else if (!selected.indexes().isEmpty())
                index = selected.indexes().front();
            else if (!deselected.indexes().isEmpty())
                index = deselected.indexes().front();
            QListWidgetItem* item = index.isValid() ? list->item(index.row()) : nullptr;
            if (!item) return;
            const ProgramSelecting selecting(list);
            changed(item);
        });
}

void ApplyBinarySelectionRule(QListWidget* binaries, QListWidgetItem* clicked, bool flashPlace, QListWidget* eeproms,
                              QListWidget* customizations) {
    const ProgramSelecting selecting(binaries);
    const ProgramSelecting eepromSelecting(eeproms);
    const ProgramSelecting customizationSelecting(customizations);
    const QString extension = ExtensionOf(clicked->text());
    const bool package = extension == "qpb" || extension == "qpk";
    if (!flashPlace && package) clicked->setSelected(false);
    if (binaries->count() <= 1) return;
    const bool alone = extension == "bin" || extension == "qpk";
    for (int row = 0; row < binaries->count(); ++row) {
        QListWidgetItem* item = binaries->item(row);
        if (alone ? item != clicked : ExtensionOf(item->text()) == "bin") item->setSelected(false);
    }
    if (extension == "qpk") {
        eeproms->clearSelection();
        customizations->clearSelection();
    }
}

QString FileTip(const QString& dir, const QString& name, const PackageSummaryOf& summary) {
    const QString path = QDir(dir).filePath(name);
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    QString nameLine = name, sizeLine = Kibibytes(static_cast<std::uint64_t>(info.size())), contentLine;
    if (ExtensionOf(name) == "qpb") {
        const BinaryFile file(path.toStdString());
        const quint32 origin = file.opened() ? file.startAddress() : 0u;
        nameLine += " (0x" + QString::number(origin, 16).rightJustified(8, '0').toUpper() + ")";
        sizeLine += " (" + Kibibytes(file.opened() ? file.size() : 0) + ")";
        contentLine = "Target : " + QString::fromStdString(file.opened() ? file.mediumName() : std::string());
    } else if (ExtensionOf(name) == "qpk" && summary) {
        contentLine = summary(path);
    }
    const QString changed = info.lastModified().toString("dd/MM/yyyy  HH:mm");
    QStringList lines{nameLine, sizeLine, changed};
    if (!contentLine.isEmpty()) lines << contentLine;
    return lines.join('\n');
}

FileListBoxes AddFileLists(QWidget* page, QGridLayout* layout, int row, std::function<QString()> dir,
                           PackageSummaryOf summary) {
    auto* tips = new FileTipFilter(page, std::move(dir), std::move(summary));
    FileListBoxes boxes{};
    int column = 0;
    const char* const* heading = kListHeadings;
    for (auto [list, number] : {std::pair{&boxes.binaries, control::download::kBinaries},
                                {&boxes.eeproms, control::download::kEeproms},
                                {&boxes.customizations, control::download::kCustomizations}}) {
        auto* group = new QGroupBox(*heading++, page);
        *list = new QListWidget(group);
        (new QVBoxLayout(group))->addWidget(*list);
        (*list)->setObjectName(QString::number(number));
        (*list)->setSelectionMode(QAbstractItemView::MultiSelection);
        tips->Watch(*list);
        layout->addWidget(group, row, column, 1, 2);
        column += 2;
    }
    return boxes;
}

void FileTipFilter::Watch(QListWidget* list) {
    // Mouse and tooltip events reach the viewport and not the list around it, so the filter sits
    // there; eventFilter gets back to the list through parent().
    list->viewport()->installEventFilter(this);
    list->setMouseTracking(true);
}

bool FileTipFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
    auto* list = qobject_cast<QListWidget*>(watched->parent());
    auto* help = static_cast<QHelpEvent*>(event);
    const QListWidgetItem* item = list ? list->itemAt(help->pos()) : nullptr;
    const QString tip = item ? FileTip(dir_(), item->text(), summary_) : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, list);
    return true;
}

}  // namespace ostrel
