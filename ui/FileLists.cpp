/*
 * Lists a directory's files by extension, carries selections between list widgets and name
 * vectors, and restricts which binaries can be selected together. Names are the only link between
 * a row and a setting, so filling and reading back both work on the row's text. AddFileLists
 * creates the three lists and one event filter that watches them all; on a tooltip event the
 * filter finds the row under the mouse and has FileTip read the file's details afresh.
 */
#include "ui/FileLists.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QToolTip>
#include <algorithm>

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
    list->clear();
    list->addItems(names);
    for (int row = 0; row < list->count(); ++row) {
        const std::string name = list->item(row)->text().toStdString();
        // Selecting from code emits no itemClicked, so the binary selection rule does not run and
        // the stored selection is shown as it is.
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

void ApplyBinarySelectionRule(QListWidget* binaries, QListWidgetItem* clicked, bool flashPlace,
                              QListWidget* eeproms, QListWidget* customizations) {
    const QString extension = ExtensionOf(clicked->text());
    const bool package = extension == "qpb" || extension == "qpk";
    // In a RAM download the click is undone at once, since the list has already selected the entry
    // by now.
    if (!flashPlace && package) clicked->setSelected(false);
    if (binaries->count() <= 1) return;
    const bool alone = extension == "bin" || extension == "qpk";
    for (int row = 0; row < binaries->count(); ++row) {
        QListWidgetItem* item = binaries->item(row);
        // With a.bin, b.qpb and c.qpb in the list, a click on a.bin deselects the other two, while
        // a click on c.qpb deselects a.bin and leaves b.qpb alone.
        if (alone ? item != clicked : ExtensionOf(item->text()) == "bin") item->setSelected(false);
    }
    if (extension == "qpk") {
        eeproms->clearSelection();
        customizations->clearSelection();
    }
}

QString FileTip(const QString& dir, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    const QFileInfo info(path);
    if (!info.isFile()) return {};
    QString nameLine = name, sizeLine = Kibibytes(static_cast<std::uint64_t>(info.size())), contentLine;
    if (ExtensionOf(name) == "qpb") {
        const BinaryFile file(path.toStdString());
        // A .qpb that cannot be opened still gets a tooltip, with address 0, size 0 and no target
        // name.
        const quint32 origin = file.opened() ? file.startAddress() : 0u;
        // Padded to eight digits: 0x2ab00 becomes "(0x0002AB00)". The prefix is added outside the
        // upper-casing, so its x stays small.
        nameLine += " (0x" + QString::number(origin, 16).rightJustified(8, '0').toUpper() + ")";
        sizeLine += " (" + Kibibytes(file.opened() ? file.size() : 0) + ")";
        contentLine = "Target : " + QString::fromStdString(file.opened() ? file.mediumName() : std::string());
    }
    const QString changed = info.lastModified().toString("dd/MM/yyyy  HH:mm");
    QStringList lines{nameLine, sizeLine, changed};
    // Only a .qpb sets this line; other files get three lines.
    if (!contentLine.isEmpty()) lines << contentLine;
    return lines.join('\n');
}

FileListBoxes AddFileLists(QWidget* page, QGridLayout* layout, int row, std::function<QString()> dir) {
    // The filter is a child of the page, so it lives as long as the lists it watches.
    auto* tips = new FileTipFilter(page, std::move(dir));
    FileListBoxes boxes{new QListWidget(page), new QListWidget(page), new QListWidget(page)};
    int column = 0;
    for (auto [list, number] : {std::pair{boxes.binaries, 1006}, {boxes.eeproms, 1008}, {boxes.customizations, 1009}}) {
        list->setObjectName(QString::number(number));
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        tips->Watch(list);
        // Each list spans two columns, so the three start at columns 0, 2 and 4.
        layout->addWidget(list, row, column, 1, 2);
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
    // The event's position is relative to the viewport, which is what itemAt expects. Below the
    // last row it gives null, and the tip is hidden.
    const QListWidgetItem* item = list ? list->itemAt(help->pos()) : nullptr;
    const QString tip = item ? FileTip(dir_(), item->text()) : QString();
    if (tip.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), tip, list);
    // Ends the handling here, so the view does not process the tooltip event as well.
    return true;
}

}  // namespace ostrel
