// The file lists of a Download page: the working directory's files by
// extension, their selection from and into the settings' lists, the rule
// that keeps a binary selection downloadable, and each file's tooltip.
// Shared by the Download pages of both programs.
#pragma once

#include <QComboBox>
#include <QGridLayout>
#include <QListWidget>
#include <QString>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace ostrel {

// The extension of a file name, lower case.
QString ExtensionOf(const QString& name);

// Names of the directory's files whose extension is one of `extensions`
// (letter case ignored), grouped by extension in that order.
QStringList FilesWith(const QString& dir, std::initializer_list<const char*> extensions);

// The list shows `names` and selects those in `selected` (exact match).
void FillList(QListWidget* list, const QStringList& names, const std::vector<std::string>& selected);

// The selected entries, in list order.
std::vector<std::string> SelectedNames(const QListWidget* list);

// Selects the entry whose text is `text`; none when there is no such
// entry, so that storing the page leaves the setting as it was (a port
// named on the command line that is not in the list stays the port).
void SelectText(QComboBox* box, const std::string& text);

// Calls `changed` with the entry whose selection the user just changed in
// `list`, by mouse or by keyboard; changes made by the program (filling the
// list, the rule below) are not reported.
void FollowUserSelection(QListWidget* list, std::function<void(QListWidgetItem*)> changed);

// After `clicked` changed in the binary list: a .qpb or .qpk only goes into
// flash; a .bin or a .qpk goes alone while several .qpb files may go
// together; a .qpk brings its own EEPROM and customization files, so their
// lists lose their selections.
void ApplyBinarySelectionRule(QListWidget* binaries, QListWidgetItem* clicked, bool flashPlace, QListWidget* eeproms,
                              QListWidget* customizations);

// What a package archive (.qpk) says of itself, for its tooltip.
using PackageSummaryOf = std::function<QString(const QString& path)>;

// The four tooltip lines of a file of `dir`: name, size, last change and
// what a .qpb holds, or the summary of a .qpk; empty when the file is not
// there.
QString FileTip(const QString& dir, const QString& name, const PackageSummaryOf& summary = {});

// The three multi-selection lists of a Download page, binaries, EEPROM
// files and customization files, side by side on `row`
// of `layout`, each under its heading and showing the tooltip of the file
// under the mouse in the directory that `dir` gives.
struct FileListBoxes {
    QListWidget* binaries;
    QListWidget* eeproms;
    QListWidget* customizations;
};
FileListBoxes AddFileLists(QWidget* page, QGridLayout* layout, int row, std::function<QString()> dir,
                           PackageSummaryOf summary = {});

// Shows FileTip for the entry under the mouse of each list it watches.
class FileTipFilter : public QObject {
public:
    // `dir` gives the working directory at the time of the tooltip.
    FileTipFilter(QObject* parent, std::function<QString()> dir, PackageSummaryOf summary)
        : QObject(parent), dir_(std::move(dir)), summary_(std::move(summary)) {}
    void Watch(QListWidget* list);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<QString()> dir_;
    PackageSummaryOf summary_;
};

}  // namespace ostrel
