// The working-directory chooser of a Download page: the editable combo box
// of the recent directories and the "..." button that opens
// the folder browser. A directory typed and entered, or browsed to, joins
// the recent list (at most five; the oldest leaves); an entry picked from
// the list is opened as it is.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

class WorkingDirBox : public QObject {
public:
    static constexpr int kMaxRecent = 5;

    // `open(dir)` makes `dir` the page's working directory, refills its
    // lists and returns the directory as it was stored.
    WorkingDirBox(QWidget* page, const char* browseTitle, std::function<QString(const QString&)> open);

    QComboBox* Combo() const { return combo_; }
    QPushButton* BrowseButton() const { return browse_; }

    void SetRecent(const std::vector<std::string>& dirs);
    std::vector<std::string> Recent() const;
    QString Text() const { return combo_->currentText(); }
    void ShowText(const QString& dir) { combo_->setEditText(dir); }

    // Opens `dir` and enters it into the recent list (Enter, browsing).
    void Choose(const QString& dir);
    // Enter on the page: the combo box's text.
    void ChooseTyped() { Choose(combo_->currentText()); }

private:
    void Browse();

    QWidget* page_;
    const char* browseTitle_;
    std::function<QString(const QString&)> open_;
    QComboBox* combo_;
    QPushButton* browse_;
};

}  // namespace ostrel
